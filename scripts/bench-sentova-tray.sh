#!/usr/bin/env bash
# Sentova idle in the tray before and after reports (not part of the tests):
# the processor time of Sentova and its wineserver before any report, after
# one and after twenty run-log reports, and after a flood whose alarm was
# acknowledged, its window shown and hidden again. Runs in a wine state of its
# own, removed at the end. Needs the native and win64 builds.
# Usage: scripts/bench-sentova-tray.sh [--ref OTHER/win64/bin]   (--ref also measures that build's Sentova first)
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
bin=$root/build/win64/bin
probe=$bin/sentova_benchprobe.exe
recsim=$root/build/native/bin/recsim
kx_bench_need "$bin/Sentova.exe" "$probe" "$recsim"
bins=("$bin")
while [ $# -gt 0 ]; do
  case $1 in
    --ref) bins=("$(cd "$2" && pwd)" "$bin"); shift ;;
    *) echo "usage: $0 [--ref OTHER/win64/bin]" >&2; exit 2 ;;
  esac
  shift
done
for b in "${bins[@]}"; do
  kx_bench_work sentova-tray
  KX_WINE_STATE=$work KX_LANES=0 bash scripts/wine-env.sh \
    python3 tools/bench/sentovatray.py --bin "$b" --probe "$probe" --recsim "$recsim" || status=$?
  [ "${status:-0}" = 0 ] || exit "$status"
done

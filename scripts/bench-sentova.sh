#!/usr/bin/env bash
# The alarm centre benchmark (not part of the tests): Sentova's processor time
# (with its wineserver's) idle in the tray and with its window shown, then 500
# recorders of the simulator sending 1000 reports a second for 10 s, half of
# them input changes: reports logged and in order per recorder, how long the
# window takes to answer meanwhile, and how soon one report is logged after
# 600 new senders. Runs in a wine state of its own, removed at the end.
# Needs the native and win64 builds.
# Usage: scripts/bench-sentova.sh [--ref OTHER/win64/bin]   (also measures that build's Sentova first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bin=$root/build/win64/bin
probe=$bin/sentova_benchprobe.exe
recsim=$root/build/native/bin/recsim
for f in "$bin/Sentova.exe" "$probe" "$recsim"; do
  [ -e "$f" ] || { echo "missing $f: run scripts/build.sh native win64 first" >&2; exit 2; }
done
bins=("$bin")
if [ "${1:-}" = --ref ] && [ -n "${2:-}" ]; then bins=("$(cd "$2" && pwd)" "$bin"); fi
for b in "${bins[@]}"; do
  state=$(mktemp -d "${TMPDIR:-/tmp}/kx-bench-sentova.XXXXXX")
  KX_WINE_STATE=$state KX_LANES=0 bash scripts/wine-env.sh \
    python3 tools/bench/sentovabench.py --bin "$b" --probe "$probe" --recsim "$recsim" || status=$?
  rm -rf "$state"
  [ "${status:-0}" = 0 ] || exit "$status"
done

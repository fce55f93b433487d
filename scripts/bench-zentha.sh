#!/usr/bin/env bash
# The frame player's benchmark (not part of the tests): its portable
# decode-and-tile path (16 CIF channels interleaved, one Xvid decoder per
# channel, I420 to RGB32, tile copy) in pictures per second, side by side
# with a plain libxvidcore decode loop to I420 over the same frames. Real
# time for 16 channels is 400 pictures a second. Needs the native build;
# with the win64 build it also measures the whole graph under wine.
# Usage: scripts/bench-zentha.sh [SECONDS] [PASSES]    (default 10 and 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$root/build/native/bin/tilebench
[ -x "$exe" ] || { echo "missing $exe: run scripts/build.sh native first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kx-bench-zentha.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$exe" "$work/frameview16.mp4" "${1:-10}" "${2:-5}"

# The whole graph under wine (needs the win64 build): the same stream into
# Zentha's player over a loopback TCP connection, as fast as it takes it, the
# pictures placed into the mosaic per second. In a wine prefix of its own
# (build/bench/wine), without test lanes.
graph=$root/build/win64/bin/framegraphbench.exe
if [ -x "$graph" ] || [ -f "$graph" ]; then
  state=${KX_WINE_STATE:-$root/build/bench/wine}
  mkdir -p "$state/home"
  [ -e "$state/home/.Xdefaults" ] || : >"$state/home/.Xdefaults"
  KX_WINE_STATE=$state KX_LANES=0 bash "$root/scripts/wine-env.sh" \
    timeout -k 10 "${KX_BENCH_BOUND_S:-3600}" /usr/lib/wine/wine64 "$graph" "Z:$work/frameview16.mp4" "${1:-10}"
else
  echo "no $graph: run scripts/build.sh win64 for the whole graph's figure" >&2
fi

#!/usr/bin/env bash
# The stream-scan benchmark (not part of the tests): under wine64, how long
# Quillon's Play takes on a long damaged file (its header texts at the start,
# zeros, its frames at the very end; slowest of three opens), and how long
# Brenvik's current-time answer takes while its streaming thread searches a
# long zeroed tail for the next frame (asked every 100 ms). The files are
# sparse, made in a folder of the benchmark's own and removed with it; the
# benchmark runs in a wine state of its own. Needs the win64 build. Usage:
#   scripts/bench-streamscan.sh [PLAY_MB [TAIL_MB]]     (default 2048 3072)
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
exe=build/win64/bin/streamscanbench.exe
kx_bench_need "$exe"
kx_bench_work streamscan
kx_bench_prefix "$work/wine"
mkdir -p "$work/files"
win() { echo "Z:$(readlink -f "$1" | sed 's|/|\\|g')"; }
echo "stream scans: Play on a ${1:-2048} MB damaged file, the current time during a ${2:-3072} MB zeroed tail"
KX_WINE_STATE=$work/wine KX_LANES=0 bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 "$exe" "$(win "$work/files")" "$@"

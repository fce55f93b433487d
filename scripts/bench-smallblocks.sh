#!/usr/bin/env bash
# The small-block benchmark (not part of the tests): the platform heap, worn
# as a long run of the alarm centre wears it, against the small-block pools
# Sentova allocates from (ui/smallblocks.cpp), on the sizes a report makes.
# Runs in a wine state of its own, removed at the end. Needs the win64 build.
# Usage: scripts/bench-smallblocks.sh [LIVE_BLOCKS [REPLACED]]   (default 500000 2000000)
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
exe=build/win64/bin/heapwalkbench.exe
kx_bench_need "$exe"
kx_bench_work smallblocks
KX_WINE_STATE=$work KX_LANES=0 bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 "$exe" "$@"

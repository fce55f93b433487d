#!/usr/bin/env bash
# The record search benchmark (not part of the tests): Korvex searches the
# recorder simulator on loopback, which answers 65535 rows, the most a reply
# holds; prints the time from the click on OK to the result list showing the
# total, best of three. Runs in a wine prefix of its own (build/bench/wine),
# so the tests' wineserver is left alone. Needs the native and win64 builds.
# Usage: scripts/bench-search.sh
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
exe=build/win64/bin/korvex_searchbench.exe
kx_bench_need "$exe" build/native/bin/recsim build/win64/bin/Korvex.exe
state=${KX_WINE_STATE:-$root/build/bench/wine}
KX_WINE_STATE=$state KX_LANES=0 exec bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 "$exe"

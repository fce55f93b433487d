#!/usr/bin/env bash
# The status panel benchmark (not part of the tests): Korvex as administrator
# of the recorder simulator on loopback, which floods its port 999 with
# run-log reports; prints the rows shown per second and how long an input
# alarm takes to start its linked recording, alone and behind a burst, each
# beside its target; exits non-zero when one is missed. Runs in a wine state
# and network namespace of its own, removed at the end, so the tests'
# wineserver and another Korvex's port 999 are left alone. A picture of the
# screen at a miss goes to a folder of its own outside the build, named at the
# end (removed when there is none). Needs the native and win64 builds.
# Usage: scripts/bench-korvexstatus.sh
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
exe=build/win64/bin/korvex_statusbench.exe
kx_bench_need "$exe" build/native/bin/recsim build/win64/bin/Korvex.exe
kx_bench_work korvexstatus
kx_bench_prefix "$work"
pictures=$(mktemp -d "${TMPDIR:-/tmp}/kx-bench-korvexstatus-pictures.XXXXXX")
echo "Korvex status panel (run-log reports from the recorder simulator):"
status=0
KX_PICTURE_DIR="Z:${pictures//\//\\}" KX_WINE_STATE=$work KX_LANES=0 kx_bench_netns bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 "$exe" --gtest_brief=1 \
  >"$work/out.txt" 2>&1 || status=$?
grep -E '^  |FAILED|SKIPPED' "$work/out.txt" || true
if [ -n "$(ls -A "$pictures")" ]; then
  echo "the screen at the miss: $(ls -d "$pictures"/*)"
else
  rmdir "$pictures"
fi
exit "$status"

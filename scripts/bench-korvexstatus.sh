#!/usr/bin/env bash
# The status panel benchmark (not part of the tests): Korvex as administrator
# of the recorder simulator on loopback, which floods its port 999 with
# run-log reports; prints the rows shown per second and how long an input
# alarm takes to start its linked recording, alone and behind a burst, each
# beside its target; exits non-zero when one is missed. Runs in a wine state
# and network namespace of its own, removed at the end, so the tests'
# wineserver and another Korvex's port 999 are left alone. Needs the native
# and win64 builds.
# Usage: scripts/bench-korvexstatus.sh
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
exe=build/win64/bin/korvex_statusbench.exe
kx_bench_need "$exe" build/native/bin/recsim build/win64/bin/Korvex.exe
kx_bench_work korvexstatus
kx_bench_prefix "$work"
echo "Korvex status panel (run-log reports from the recorder simulator):"
status=0
KX_WINE_STATE=$work KX_LANES=0 kx_bench_netns bash scripts/wine-env.sh /usr/lib/wine/wine64 "$exe" --gtest_brief=1 \
  >"$work/out.txt" 2>&1 || status=$?
grep -E '^  |FAILED|SKIPPED' "$work/out.txt" || true
exit "$status"

#!/usr/bin/env bash
# The held-window benchmark (not part of the tests): Korvex logged in as
# administrator of the recorder simulator on loopback; the system
# configuration, the recording configuration and the network backup opened
# and closed twice each, then a recording played from the search list. Prints,
# per action, the longest Korvex's main window took to answer a message
# (asked every 10 ms from the click until the dialog shows the recorder's
# values or is gone, and 600 ms after), beside the target of 200 ms, and what
# a window of the benchmark's own took over the same time; exits non-zero
# when one is missed (tests/korvex/heldbench.cpp). Runs in a wine state and
# network namespace of its own, removed at the end. Needs the native and
# win64 builds. Usage: scripts/bench-held.sh
# KX_HELD_BEFORE=<win64 bin folder of another build> first runs this
# benchmark's program against that build's Korvex, for the figures before a
# change (the program, the Korvex and its libraries are copied to a folder of
# the run's own).
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
exe=build/win64/bin/korvex_heldbench.exe
kx_bench_need "$exe" build/native/bin/recsim build/win64/bin/Korvex.exe
kx_bench_work held
kx_bench_prefix "$work"
echo "Korvex held by its dialogs: $(date -u '+%Y-%m-%d %H:%M:%S UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
if [ -n "${KX_HELD_BEFORE:-}" ]; then
  before=$work/before
  mkdir -p "$before/Languages"
  cp "$KX_HELD_BEFORE/Korvex.exe" "$KX_HELD_BEFORE"/*.dll "$before/"
  cp "$KX_HELD_BEFORE"/Languages/*.lng "$before/Languages/"
  cp "$exe" "$before/"
  echo "before: $KX_HELD_BEFORE"
  KX_WINE_STATE=$work KX_LANES=0 kx_bench_netns bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 \
    "$before/$(basename "$exe")" --gtest_brief=1 >"$work/before.txt" 2>&1 || true
  grep -E '^  |^    |^Korvex|FAILED|SKIPPED|Failure|error' "$work/before.txt" || true
  echo "this build:"
fi
status=0
KX_WINE_STATE=$work KX_LANES=0 kx_bench_netns bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 "$exe" --gtest_brief=1 \
  >"$work/out.txt" 2>&1 || status=$?
grep -E '^  |^    |^Korvex|FAILED|SKIPPED|Failure|error' "$work/out.txt" || true
exit "$status"

#!/usr/bin/env bash
# How Korvex's main window answers while its live windows' streams are cut
# (not part of the tests): the soak's Korvex part (nine live windows, each
# stream cut by its recorder every 10 s, reconnecting on) for SECONDS, its
# main window asked every 20 ms (tools/bench/answertrace.cpp), each slow
# answer set beside the recorders' stream ends and starts and the step the
# Korvex part was at. --no-cuts runs the same with the streams left uncut, to
# compare. Runs in a wine state, display and network namespace of its own
# (scripts/bench-lib.sh), removed at the end;
# --keep DIR copies the raw figures there. Needs the native and win64 builds.
#   scripts/bench-cutanswers.sh [--seconds N] [--no-cuts] [--keep DIR]
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
bin=$root/build/win64/bin
kx_bench_need build/native/bin/recsim "$bin/Korvex.exe" "$bin/korvex_soakdriver.exe" "$bin/kxmailbox.exe" \
  "$bin/answertrace.exe"
kx_bench_work cutanswers
kx_bench_prefix "$work/wine"
echo "cut answers: $(date -u '+%Y-%m-%d %H:%M:%S UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
KX_WINE_STATE=$work/wine KX_LANES=0 kx_bench_netns bash scripts/wine-env.sh \
  python3 tools/bench/cutanswers.py --bin "$bin" --work "$work" "$@"

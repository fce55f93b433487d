#!/usr/bin/env bash
# The live benchmark (not part of the tests): nine live windows of the real
# Korvex (processor time, pictures that reached the screen), latency read from
# the X server, and the decode step, each beside its reference; more with
# --only (see tools/bench/benchlive.py). Needs the native and win64 builds.
#   scripts/bench-live.sh [--ref BIN_DIR] [--seconds N] [--repeat N] [--only korvex,screen,decode,...]
# --ref names the bin folder of another win64 build (e.g. one of main) to
# measure beside this one; it is copied, never written to.
# Runs in a wine state, display and network namespace of its own
# (KX_WINE_STATE, by default a new folder), so only the benchmark's processes
# are counted; a state it made is removed at the end, and nothing is written
# into the build. Exits non-zero when a figure missed its target.
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
kx_bench_need build/native/bin/decodebench build/native/bin/streamtool build/native/bin/recsim build/native/bin/xprobe \
  build/win64/bin/liveprobe.exe build/win64/bin/wallprobe.exe build/win64/bin/kxmailbox.exe build/win64/bin/Korvex.exe
if [ -n "${KX_WINE_STATE:-}" ]; then
  state=$KX_WINE_STATE
else
  kx_bench_work live
  state=$work
fi
kx_bench_prefix "$state"
KX_WINE_STATE=$state KX_LANES=0 kx_bench_netns bash scripts/wine-env.sh python3 tools/bench/benchlive.py "$@"

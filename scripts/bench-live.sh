#!/usr/bin/env bash
# The live-speed benchmark (not part of the tests): decode step, live latency,
# a nine-window wall and Brenvik's file playback, each beside its reference.
# Needs the native and win64 builds. Usage:
#   scripts/bench-live.sh [--ref BIN_DIR] [--seconds N] [--repeat N] [--only decode,latency,wall,brenvik,floor]
# --ref names the bin folder of another win64 build (e.g. one of main) to
# measure beside this one. Runs in a wine prefix of its own (build/bench/wine),
# so only the benchmark's processes are counted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
for f in build/native/bin/decodebench build/native/bin/streamtool build/win64/bin/liveprobe.exe; do
  [ -e "$f" ] || { echo "missing $f: run scripts/build.sh native win64 first" >&2; exit 2; }
done
state=${KX_WINE_STATE:-$root/build/bench/wine}
# A bare Xvfb has no resource database, and Xlib then reads the home folder's
# .Xdefaults files again on every lookup (once per picture drawn): a desktop
# session has its resources loaded, which an empty file stands in for here.
mkdir -p "$state/home"
[ -e "$state/home/.Xdefaults" ] || : >"$state/home/.Xdefaults"
KX_WINE_STATE=$state exec bash scripts/wine-env.sh python3 tools/bench/benchlive.py "$@"

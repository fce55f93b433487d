#!/usr/bin/env bash
# The live benchmark (not part of the tests): nine live windows of the real
# Korvex (processor time, pictures that reached the screen), latency read from
# the X server, and the decode step, each beside its reference; more with
# --only (see tools/bench/benchlive.py). Needs the native and win64 builds.
#   scripts/bench-live.sh [--ref BIN_DIR] [--seconds N] [--repeat N] [--only korvex,screen,decode,...]
# --ref names the bin folder of another win64 build (e.g. one of main) to
# measure beside this one; it is copied, never written to.
# Runs in a wine state and display of its own (KX_WINE_STATE, by default a new
# folder), so only the benchmark's processes are counted; a state it made is
# removed at the end, and nothing is written into the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
for f in build/native/bin/decodebench build/native/bin/streamtool build/native/bin/recsim build/native/bin/xprobe \
  build/win64/bin/liveprobe.exe build/win64/bin/wallprobe.exe build/win64/bin/kxmailbox.exe build/win64/bin/Korvex.exe; do
  [ -e "$f" ] || { echo "missing $f: run scripts/build.sh native win64 first" >&2; exit 2; }
done
if [ -n "${KX_WINE_STATE:-}" ]; then
  state=$KX_WINE_STATE
else
  state=$(mktemp -d "${TMPDIR:-/tmp}/kx-bench-live.XXXXXX")
  trap 'rm -rf "$state"' EXIT
fi
# A new prefix costs a minute on a busy machine: the run's prefix is a copy
# of one kept in build/bench-live (wine's DLLs, only read, hard-linked).
template=$root/build/bench-live
if [ ! -f "$template/prefix/.kx-settings-1" ]; then
  KX_WINE_STATE=$template KX_LANES=0 bash scripts/wine-env.sh true
fi
if [ ! -e "$state/prefix" ]; then
  mkdir -p "$state/prefix/drive_c/windows"
  tar -C "$template/prefix" --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/winsxs -cf - . |
    tar -C "$state/prefix" -xf -
  cp -al "$template/prefix/drive_c/windows/system32" "$template/prefix/drive_c/windows/winsxs" \
    "$state/prefix/drive_c/windows/"
fi
# A bare Xvfb has no resource database, and Xlib then reads the home folder's
# .Xdefaults files again on every lookup (once per picture drawn): a desktop
# session has its resources loaded, which an empty file stands in for here.
mkdir -p "$state/home"
[ -e "$state/home/.Xdefaults" ] || : >"$state/home/.Xdefaults"
KX_WINE_STATE=$state KX_LANES=0 bash scripts/wine-env.sh python3 tools/bench/benchlive.py "$@"

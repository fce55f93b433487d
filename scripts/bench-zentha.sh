#!/usr/bin/env bash
# The frame player's benchmark (not part of the tests): its portable
# decode-and-tile path (16 CIF channels interleaved, one Xvid decoder per
# channel, I420 to RGB32, tile copy) in pictures per second, side by side
# with a plain libxvidcore decode loop to I420 over the same frames. Real
# time for 16 channels is 400 pictures a second. Needs the native build.
# Usage: scripts/bench-zentha.sh [SECONDS] [PASSES]    (default 10 and 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$root/build/native/bin/tilebench
[ -x "$exe" ] || { echo "missing $exe: run scripts/build.sh native first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kx-bench-zentha.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$exe" "$work/frameview16.mp4" "${1:-10}" "${2:-5}"

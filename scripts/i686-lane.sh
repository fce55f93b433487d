#!/usr/bin/env bash
# The i686 test lane: runs the i686 build's PE tests under 32-bit wine and
# qemu-user (scripts/i686-env.sh): every test that build registers. Of the GUI
# tests that is a few cases of each program (KX_I686_GUI_CASES in
# cmake/kx.cmake), which have the lane's display to themselves. Each test
# program starts once for all of its cases (scripts/batch-suite.sh), and a
# case's verdict there counts. Further arguments go
# to ctest; their -j also sets how many programs run at once.
# Usage: scripts/i686-lane.sh [ctest options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KX_I686_ENV:-}" ]; then
  exec bash "$root/scripts/i686-env.sh" bash "$0" "$@"
fi
cd "$root"
exec bash "$root/scripts/batch-suite.sh" "${KX_BUILD:-build}/win32" "$@"

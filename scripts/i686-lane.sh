#!/usr/bin/env bash
# The i686 test lane: runs the i686 build's PE tests under 32-bit wine and
# qemu-user (scripts/i686-env.sh): every test that build registers. Of the GUI
# tests that is a few cases of each program (KX_I686_GUI_CASES in
# cmake/kx.cmake), which have the lane's display to themselves. Each test
# program starts once for all of its cases (scripts/i686-batch.py); a case
# that does not pass there runs again alone through ctest. Further arguments go
# to ctest; their -j also sets how many programs run at once.
# Usage: scripts/i686-lane.sh [ctest options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KX_I686_ENV:-}" ]; then
  exec bash "$root/scripts/i686-env.sh" bash "$0" "$@"
fi
cd "$root"
dir=${KX_BUILD:-build}/win32
# Listing the tests runs each test program's discovery under the emulator.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
ctest --test-dir "$dir" --show-only=json-v1 >"$list"
numbers=$(python3 -c 'import json, sys
print(",".join(str(n) for n in range(1, len(json.load(open(sys.argv[1]))["tests"]) + 1)))' "$list")
if [ -z "$numbers" ]; then
  echo "no i686 tests found in $dir" >&2
  exit 1
fi
jobs=1
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -j) jobs=${args[i + 1]:-1} ;;
    -j[0-9]*) jobs=${args[i]#-j} ;;
  esac
done
python3 "$root/scripts/i686-batch.py" "$list" "$numbers" "$dir" "$jobs" "$@"

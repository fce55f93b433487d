#!/usr/bin/env bash
# The i686 test lane: runs the i686 build's PE tests under 32-bit wine and
# qemu-user (scripts/i686-env.sh). It takes every test that does not need a
# lane of its own (the GUI tests), and the GUI tests of the programs named in
# KX_I686_GUI, which stay cheap under emulation. Each test program starts
# once for all of its chosen cases (scripts/i686-batch.py); a case that does not
# pass there runs again alone through ctest. Further arguments go to ctest;
# their -j also sets how many programs run at once.
# Usage: scripts/i686-lane.sh [ctest options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KX_I686_ENV:-}" ]; then
  exec bash "$root/scripts/i686-env.sh" bash "$0" "$@"
fi
cd "$root"
dir=${KX_BUILD:-build}/win32
gui=${KX_I686_GUI:-brenvik_host_tests brenvik_engine_tests}
# Slots of one lane: a GUI test takes them all (cmake/kx.cmake).
lane_slots=4

# Listing the tests runs each test program's discovery under the emulator.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
ctest --test-dir "$dir" --show-only=json-v1 >"$list"
numbers=$(python3 - "$list" "$gui" "$lane_slots" <<'EOF'
import json, os, sys
tests = json.load(open(sys.argv[1]))["tests"]
gui = set(sys.argv[2].split())
lane_slots = int(sys.argv[3])
chosen = []
for number, test in enumerate(tests, 1):
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    # A GUI test takes a whole lane (cmake/kx.cmake).
    whole_lane = any(r.get(".type") == "lanes" and int(r.get("slots", 0)) >= lane_slots
                     for g in props.get("RESOURCE_GROUPS", []) or []
                     for r in g.get("requirements", []))
    program = ""
    for arg in test.get("command", []) or []:
        if arg.lower().endswith(".exe"):
            program = os.path.basename(arg)[:-4]
            break
    if not whole_lane or program in gui:
        chosen.append(str(number))
print(",".join(chosen))
EOF
)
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

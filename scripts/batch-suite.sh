#!/usr/bin/env bash
# Runs a PE build's tests with each test program started once for all of its
# batched cases (scripts/batch-tests.py), inside the environment the caller
# has set up: scripts/i686-lane.sh's, or for the win64 suite
# scripts/wine-env.sh's with its batch lane (KX_BATCH_LANE), where only the
# cases that need no more than a share of a lane are batched (--beside-ctest).
# Further arguments go to ctest; their -j also sets how many programs run at
# once. Usage: scripts/batch-suite.sh BUILD_DIR [--beside-ctest] [ctest options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
mode=()
if [ "${1:-}" = --beside-ctest ]; then
  mode=(--beside-ctest)
  shift
fi
# Listing the tests runs each test program's discovery.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
ctest --test-dir "$dir" --show-only=json-v1 >"$list"
numbers=$(python3 -c 'import json, sys
print(",".join(str(n) for n in range(1, len(json.load(open(sys.argv[1]))["tests"]) + 1)))' "$list")
if [ -z "$numbers" ]; then
  echo "no tests found in $dir" >&2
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
python3 "$root/scripts/batch-tests.py" "${mode[@]}" "$list" "$numbers" "$dir" "$jobs" "$@"

#!/usr/bin/env bash
# Runs a PE build's tests with each test program started once for all of its
# batched cases (scripts/batch-tests.py), inside the environment the caller
# has set up: scripts/i686-lane.sh's, or for the win64 suite
# scripts/wine-env.sh's with its batch lane (KX_BATCH_LANE), where only the
# cases that need no more than a share of a lane are batched (--beside-ctest).
# Further arguments go to ctest; their -j also sets how many programs run at
# once; those that choose tests choose the batched cases too.
# Usage: scripts/batch-suite.sh BUILD_DIR [--beside-ctest] [ctest options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
mode=()
if [ "${1:-}" = --beside-ctest ]; then
  mode=(--beside-ctest)
  shift
fi
# The options that choose tests (-R, -E, -L, -LE and their long names, the
# fixture exclusions, -U) choose them here: the runner hands ctest the chosen
# numbers (-I), which ctest would count again among those the options left.
# -I itself and the options that only list are refused.
select=() args=()
while [ $# -gt 0 ]; do
  case $1 in
    -R|-E|-L|-LE|-FA|-FS|-FC|--tests-regex|--exclude-regex|--label-regex|--label-exclude|\
    --fixture-exclude-any|--fixture-exclude-setup|--fixture-exclude-cleanup)
      [ $# -ge 2 ] || { echo "batch-suite: $1 wants a value" >&2; exit 2; }
      select+=("$1" "$2"); shift 2 ;;
    -U|--union) select+=("$1"); shift ;;
    -I*|--tests-information*|-N|--show-only*|--print-labels)
      echo "batch-suite: $1 is not supported here (choose tests with -R, -E, -L or -LE)" >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
# Listing the tests runs each test program's discovery.
list=$(mktemp) chosen=$(mktemp)
trap 'rm -f "$list" "$chosen"' EXIT
ctest --test-dir "$dir" --show-only=json-v1 >"$list"
cp "$list" "$chosen"
[ ${#select[@]} -eq 0 ] || ctest --test-dir "$dir" --show-only=json-v1 "${select[@]}" >"$chosen"
numbers=$(python3 -c 'import json, sys
chosen = {t["name"] for t in json.load(open(sys.argv[2]))["tests"]}
print(",".join(str(n) for n, t in enumerate(json.load(open(sys.argv[1]))["tests"], 1)
               if t["name"] in chosen))' "$list" "$chosen")
if [ -z "$numbers" ]; then
  echo "no tests found in $dir${select[*]:+ for ${select[*]}}" >&2
  exit 1
fi
jobs=1
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -j) jobs=${args[i + 1]:-1} ;;
    -j[0-9]*) jobs=${args[i]#-j} ;;
  esac
done
python3 "$root/scripts/batch-tests.py" "${mode[@]}" "$list" "$numbers" "$dir" "$jobs" "${args[@]}"

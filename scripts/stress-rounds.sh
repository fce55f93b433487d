#!/usr/bin/env bash
# The rounds of `scripts/test.sh --stress N`, run inside scripts/wine-env.sh
# (its lanes and batch lane are made once and serve every round): the win64
# PE suite N times in a row, run as the test command runs it (the batched
# programs beside ctest, scripts/batch-suite.sh). Per round the passed and
# failed counts and the failed tests' names; at the end "stress: N rounds, P
# passed, F failed", exit 1 when any test failed.
# Usage: stress-rounds.sh BUILD_ROOT ROUNDS JOBS [ctest options]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
broot=$1 rounds=$2 jobs=$3
shift 3
passed=0 failed=0 status=0
for round in $(seq "$rounds"); do
  log=$broot/stress-$round.log
  start=$(date +%s)
  bash "$root/scripts/batch-suite.sh" "$broot/win64" --beside-ctest --output-on-failure -j "$jobs" "$@" \
    >"$log" 2>&1
  rc=$?
  secs=$(($(date +%s) - start))
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -z "$line" ]; then
    echo "round $round: ctest gave no result (exit $rc, ${secs}s); see $log"
    status=1
    continue
  fi
  fail=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - fail)) failed=$((failed + fail))
  [ "$rc" -eq 0 ] && [ "$fail" -eq 0 ] || status=1
  echo "round $round: $((total - fail)) passed, $fail failed of $total in ${secs}s ($log)"
  # The runner lists the failed ones last, as "  failed: name".
  grep '^  failed: ' "$log"
done
echo "stress: $rounds rounds, $passed passed, $failed failed"
exit $status

#!/usr/bin/env bash
# The test command: installs what is missing, builds every configuration and
# runs every test (native, ASan/UBSan with short fuzz runs, PE under wine64,
# and the i686 lane: PE under 32-bit wine and qemu-user).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh || exit 1
bash scripts/i686-deps.sh || exit 1
bash scripts/build.sh || exit 1

jobs=${KX_JOBS:-$(nproc)}
broot=${KX_BUILD:-build}
passed=0; failed=0; status=0
run_ctest() {
  local name=$1; shift
  local log=$broot/ctest-$name.log
  echo "== tests: $name"
  "$@" --output-on-failure -j "$jobs" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -n "$line" ]; then
    local total fail
    fail=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + total - fail)); failed=$((failed + fail))
  fi
  [ "$rc" -eq 0 ] || status=1
}
run_ctest native ctest --test-dir "$broot/native"
run_ctest sanitize ctest --test-dir "$broot/sanitize"
run_ctest win64 scripts/wine-env.sh ctest --test-dir "$broot/win64"
run_ctest i686 scripts/i686-lane.sh
echo "summary: $passed passed, $failed failed"
exit $status

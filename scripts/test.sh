#!/usr/bin/env bash
# The test command: installs what is missing, builds every configuration and
# runs every test (native, ASan/UBSan with short fuzz runs, PE under wine64,
# and the i686 lane: PE under 32-bit wine and qemu-user).
# The PE tests mostly wait on windows and sockets, so they run in their lanes
# (scripts/wine-env.sh) while the rest of the native build, the sanitize and
# win32 configurations build and the native and sanitize tests run, those at
# a lower priority. The test
# programs whose cases need no lane of their own start once for all of them
# (scripts/batch-suite.sh), beside ctest's run of the rest. The i686 lane
# starts as soon as win32 is built and runs beside the rest on KX_I686_JOBS
# (default 2) parallel tests: it is the emulator's work and bound by processor.
#
# --stress N [-R REGEX]: builds native and win64 only, then runs the win64 PE
# suite (or the tests REGEX selects) N times in a row on twice as many lanes
# as cores (KX_LANES overrides), as the test command runs it (the batched
# programs beside ctest), to find the tests that a loaded machine breaks
# (scripts/stress-rounds.sh). --busy K runs K busy processes beside
# the rounds (scripts/busy-load.py: a processor and a few hundred megabytes
# each), as a machine busy with other work; they end with the run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
usage="usage: scripts/test.sh [--stress ROUNDS [-R REGEX] [--busy K]]"
stress="" select=() busy=""
while [ $# -gt 0 ]; do
  case $1 in
    --stress) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; stress=$2; shift 2 ;;
    -R) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; select=(-R "$2"); shift 2 ;;
    --busy) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; busy=$2; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
if [ -n "$stress" ] && ! [[ $stress =~ ^[1-9][0-9]*$ ]]; then echo "$usage" >&2; exit 2; fi
if [ -z "$stress" ] && { [ ${#select[@]} -gt 0 ] || [ -n "$busy" ]; }; then echo "$usage" >&2; exit 2; fi
if [ -n "$busy" ] && ! [[ $busy =~ ^[0-9]+$ ]]; then echo "$usage" >&2; exit 2; fi
bash scripts/install-deps.sh || exit 1
# Every configuration is built whole, in the steps below.
unset KX_TARGETS KX_CONFIGURE

if [ -n "$stress" ]; then
  bash scripts/build.sh native win64 || exit 1
  lanes=${KX_LANES:-$((2 * $(nproc)))}
  # Children of this process, which the rounds' environment replaces: they
  # end when it ends (scripts/busy-load.py watches it).
  for _ in $(seq "${busy:-0}"); do python3 scripts/busy-load.py $$ & done
  [ -z "$busy" ] || echo "stress: $busy busy processes beside the rounds"
  KX_LANES=$lanes KX_BATCH_LANE=1 exec scripts/wine-env.sh bash scripts/stress-rounds.sh "${KX_BUILD:-build}" "$stress" \
    "${KX_STRESS_JOBS:-$lanes}" "${select[@]}"
fi

# The win64 tests are the longest part of the run, so they start as soon as
# what they take is built: the native build's simulator and tools
# (pe_test_tools), then win64 without the programs no test runs (lane_free).
# The rest of the native build and those programs are built beside them.
KX_TARGETS=pe_test_tools bash scripts/build.sh native || exit 1
KX_TARGETS=all bash scripts/build.sh win64 || exit 1

jobs=${KX_JOBS:-$(nproc)}
broot=${KX_BUILD:-build}
rm -f "$broot"/ctest-*.log "$broot"/ctest-*.rc
# One suite into build/ctest-NAME.log, its exit code into ctest-NAME.rc.
suite() {
  local name=$1; shift
  echo "== tests: $name"
  "$@" --output-on-failure -j "${suite_jobs:-$jobs}" 2>&1 | tee "$broot/ctest-$name.log"
  echo "${PIPESTATUS[0]}" >"$broot/ctest-$name.rc"
}

# The win64 PE tests run at least one test a lane at once (KX_PE_JOBS overrides).
. scripts/wine-prefix.sh
pe_lanes=${KX_LANES:-$(kx_default_lanes)}
pe_jobs=$((jobs > pe_lanes ? jobs : pe_lanes))
suite_jobs=${KX_PE_JOBS:-$pe_jobs} \
  suite win64 env KX_BATCH_LANE=1 KX_LANES="$pe_lanes" scripts/wine-env.sh bash scripts/batch-suite.sh "$broot/win64" \
  --beside-ctest >/dev/null &
pe=$!
status=0
i686=""
if nice -n 10 bash scripts/build.sh win32; then
  suite_jobs=${KX_I686_JOBS:-2} suite i686 scripts/i686-lane.sh >/dev/null &
  i686=$!
else
  status=1
fi
native=0
nice -n 10 bash scripts/build.sh native || { status=1; native=1; }
sanitize=0
nice -n 10 bash scripts/build.sh sanitize || { status=1; sanitize=1; }
KX_CONFIGURE=0 KX_TARGETS=lane_free nice -n 10 bash scripts/build.sh win64 || status=1
[ "$native" -ne 0 ] || suite native nice -n 10 ctest --test-dir "$broot/native"
[ "$sanitize" -ne 0 ] || suite sanitize nice -n 10 ctest --test-dir "$broot/sanitize"
wait "$pe"
echo "== tests: win64 (ran beside the rest)"
cat "$broot/ctest-win64.log"
if [ -n "$i686" ]; then
  wait "$i686"
  echo "== tests: i686 (ran beside the rest)"
  cat "$broot/ctest-i686.log"
fi

passed=0; failed=0
for name in native sanitize win64 i686; do
  log=$broot/ctest-$name.log rc=$broot/ctest-$name.rc
  if [ ! -f "$rc" ] || [ "$(<"$rc")" -ne 0 ]; then status=1; fi
  [ -f "$log" ] || continue
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [ -n "$line" ]; then
    fail=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + total - fail)); failed=$((failed + fail))
  fi
done
echo "summary: $passed passed, $failed failed"
exit $status

#!/usr/bin/env bash
# A long fuzz campaign (not part of the tests): every libFuzzer target of the
# sanitize build runs SECONDS (default 600) on a fresh corpus started from
# fuzz_seeds, JOBS targets at a time (default 3), at the lowest priority.
# Prints each target's runs, executions a second and crashes, and exits 1 when
# any target crashed, leaked, ran out of memory or timed out (its artifacts
# stay in the folder). An input's time limit is long (60 s of the wall clock):
# at the lowest priority beside other work a run can wait its turn for
# seconds. Slow inputs (libFuzzer's slow-unit files) are counted apart.
# Usage: scripts/fuzz-campaign.sh [SECONDS] [JOBS] [TARGET...]   (default: every target)
# Build first: KX_DEBUG_INFO=0 bash scripts/build.sh sanitize
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-600} jobs=${2:-3}
bin=$root/build/sanitize/bin
out=$root/build/fuzz-campaign
[ -x "$bin/fuzz_seeds" ] || { echo "no sanitize build: run scripts/build.sh sanitize" >&2; exit 2; }
rm -rf "$out" && mkdir -p "$out"

# The longest input each target takes, as the suite's own sessions give it.
max_len() {
  grep -rhoE "kx_fuzzer\($1 MAX_LEN [0-9]+" "$root/tests/fuzz" | sed -E 's/.* //' | head -1
}

run_one() {
  local name=$1 dir=$out/$1 len
  len=$(max_len "$name")
  mkdir -p "$dir/corpus" "$dir/artifacts"
  "$bin/fuzz_seeds" "$name" "$dir/corpus" >/dev/null 2>&1
  nice -n 19 "$bin/$name" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=60 ${len:+-max_len=$len} \
    -artifact_prefix="$dir/artifacts/" -print_final_stats=1 "$dir/corpus" >"$dir/log" 2>&1
  echo $? >"$dir/rc"
}

shift $(($# < 2 ? $# : 2))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do
    n=$(basename "$f")
    [ "$n" = fuzz_seeds ] || targets+=("$n")
  done
fi
for n in "${targets[@]}"; do
  [ -x "$bin/$n" ] || { echo "no fuzz target $n in $bin" >&2; exit 2; }
done
echo "fuzz campaign: ${#targets[@]} targets, ${secs}s each, $jobs at a time, load $(cut -d' ' -f1 /proc/loadavg)"
running=0
for n in "${targets[@]}"; do
  run_one "$n" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

status=0
printf '%-24s %12s %10s %8s %6s %s\n' target runs execs/s crashes slow result
for n in "${targets[@]}"; do
  d=$out/$n
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$d/log" | tail -1)
  rate=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$d/log" | tail -1)
  crashes=$(find "$d/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' -o -name 'timeout-*' \) | wc -l)
  slow=$(find "$d/artifacts" -type f -name 'slow-unit-*' | wc -l)
  rc=$(cat "$d/rc" 2>/dev/null || echo "?")
  result=ok
  if [ "$rc" != 0 ] || [ "$crashes" -gt 0 ]; then result="FAILED (exit $rc, see $d)"; status=1; fi
  printf '%-24s %12s %10s %8s %6s %s\n' "$n" "${runs:-?}" "${rate:-?}" "$crashes" "$slow" "$result"
done
exit $status

#!/usr/bin/env bash
# The scale and idle benchmarks in one run (not part of the tests): each
# script below is called with no arguments and its output printed under a
# heading, figures beside their references. A script that is not there is
# reported as missing; one that fails is reported with its exit status, and
# the run goes on with the next.
# Needs the native and win64 builds. Usage: scripts/bench-scale.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

benches=(
  "1. Sentova idle and 2. Sentova capacity:bench-sentova.sh"
  "3. Korvex's status panel under floods:bench-korvexstatus.sh"
  "4. host books:bench-hostbook.sh"
  "5. Dorrak's rows:bench-dorrak.sh"
  "6. large and damaged stream files:bench-streamscan.sh"
  "7. nine live windows of Korvex, and what reaches the screen:bench-live.sh"
)

missing=0 failed=0
echo "scale benchmarks, $(date -u '+%Y-%m-%d %H:%M:%S UTC'), load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
for entry in "${benches[@]}"; do
  title=${entry%%:*}
  script=scripts/${entry##*:}
  echo
  echo "== $title ($script) =="
  if [ ! -f "$script" ]; then
    echo "  missing: $script is not in this tree"
    missing=$((missing + 1))
    continue
  fi
  start=$(date +%s)
  bash "$script"
  rc=$?
  echo "  ($script: exit $rc, $(($(date +%s) - start)) s)"
  [ "$rc" -eq 0 ] || failed=$((failed + 1))
done
echo
echo "scale benchmarks: ${#benches[@]} scripts, $missing missing, $failed failed"
[ "$missing" -eq 0 ] && [ "$failed" -eq 0 ]

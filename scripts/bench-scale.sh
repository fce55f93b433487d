#!/usr/bin/env bash
# The scale and idle benchmarks in one run (not part of the tests): each
# script below is called with no arguments and its output printed under a
# heading, each figure beside its target with "met" or "missed" and the
# machine's load. A script that is not there is reported as missing; one that
# fails is reported with its exit status, and the run goes on with the next.
# At the end the figures missed are listed; the run exits non-zero when a
# script is missing or failed or a figure missed its target.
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
out=$(mktemp "${TMPDIR:-/tmp}/kx-bench-scale.XXXXXX")
: >"$out.all"
trap 'rm -f "$out" "$out.all"' EXIT
echo "scale benchmarks, $(date -u '+%Y-%m-%d %H:%M:%S UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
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
  bash "$script" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  sed "s|^|$script:|" "$out" >>"$out.all"
  echo "  ($script: exit $rc, $(($(date +%s) - start)) s, load average $(cut -d' ' -f1-3 /proc/loadavg))"
  [ "$rc" -eq 0 ] || failed=$((failed + 1))
done
met=$(grep -c '): met, load ' "$out.all")
missed=$(grep -c '): missed, load ' "$out.all")
echo
if [ "$missed" -gt 0 ]; then
  echo "figures that missed their targets:"
  grep '): missed, load ' "$out.all" | sed 's/^/ /'
fi
echo "scale benchmarks: ${#benches[@]} scripts, $missing missing, $failed failed; $((met + missed)) figures, $met met, $missed missed"
[ "$missing" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$missed" -eq 0 ]

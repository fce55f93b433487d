#!/usr/bin/env bash
# Runs one x86_64 PE binary under wine64 with a time-out. Outside the test
# environment it sets that environment up first. A test that CTest gave a lane
# (scripts/wine-env.sh) runs with that lane's prefix, wineserver and display,
# inside its network namespace; KX_OWN_DISPLAY=1 keeps the caller's display.
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KX_WINE_ENV:-}" ]; then
  exec "$root/scripts/wine-env.sh" "$0" "$@"
fi
enter=()
lane=${CTEST_RESOURCE_GROUP_0_LANES:-}   # "id:N,slots:M"
lane=${lane#id:}
lane=${lane%%,*}
d=${KX_LANES_DIR:-}/lane-$lane
if [ -n "$lane" ] && [ -n "${KX_LANES_DIR:-}" ] && [ -f "$d/net.pid" ]; then
  export WINEPREFIX=$d/prefix HOME=$d/home KX_LANE=$lane
  [ -n "${KX_OWN_DISPLAY:-}" ] || DISPLAY=$(<"$d/display")
  export DISPLAY
  enter=(nsenter "--net=/proc/$(<"$d/net.pid")/ns/net")
fi
# A test program's result survives wine killing it late (scripts/wine-result.sh).
. "$root/scripts/wine-result.sh"
# A program that ends at once without a word never ran (seen now and then
# while many lanes start wine processes together): it is started once more.
# Anything it wrote, or a longer run, is its own result.
# What the program prints is passed on while it runs (tail follows the file it
# goes to): a test that CTest ends at its time-out still shows how far it came.
# Wine's own messages follow at the end, apart from it.
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err" "${kx_result:-}"' EXIT
limit=${KX_WINE_TIMEOUT:-300}
for attempt in 1 2; do
  start=$(date +%s%N)
  kx_result_prepare
  "${enter[@]}" timeout -k 5 "$limit" /usr/lib/wine/wine64 "$@" >"$out" 2>"$err" </dev/null &
  run=$!
  tail -q -s 0.1 -n +1 -f --pid="$run" "$out" &
  shown=$!
  wait "$run"
  rc=$?
  wait "$shown"
  ms=$((($(date +%s%N) - start) / 1000000))
  rc=$(kx_result_of "$1" "$rc" "$ms" "$limit" 2>>"$err")
  if [ "$rc" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$ms" -ge 3000 ] || [ "$attempt" -eq 2 ]; then
    break
  fi
  echo "wine-run: $1 ended at once (exit $rc) with no output; starting it again" >&2
done
cat "$err" >&2
exit "$rc"

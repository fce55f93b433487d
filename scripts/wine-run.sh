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
exec "${enter[@]}" timeout -k 5 "${KX_WINE_TIMEOUT:-300}" /usr/lib/wine/wine64 "$@"

#!/usr/bin/env bash
# Runs a command inside the PE test environment: a private wine prefix in the
# build tree, a persistent wineserver, Xvfb at 24-bit depth and a null ALSA
# device for wine's audio. Everything started here is stopped on exit.
#
# For ctest it also makes test lanes, so that GUI tests run side by side: each
# lane is a copy of the prefix with a wineserver, an Xvfb display and a network
# namespace of its own (Korvex binds fixed UDP ports, and wine's sockets live
# in the wineserver's namespace). Multicast in a lane goes through a network
# interface of its own (10.200.0.1), not through loopback. KX_LANES sets their
# number (0: none; by default kx_default_lanes, scripts/wine-prefix.sh). CTest
# hands each test a lane through the resource spec written here, and
# scripts/wine-run.sh runs the test in it.
# KX_BATCH_LANE (set to anything) asks for one lane more, not handed to ctest,
# for the test programs run whole beside ctest (scripts/batch-suite.sh); it is
# then set to that lane's number.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
state=${KX_WINE_STATE:-$root/${KX_BUILD:-build}/wine}
export WINEARCH=win64
export KX_WINE_ENV=1
. "$root/scripts/wine-prefix.sh"
kx_wine_home "$state"
wineserver=/usr/lib/wine/wineserver64
wine=/usr/lib/wine/wine64
# Slots of one lane: a GUI test takes them all, any other PE test one (cmake/kx.cmake).
lane_slots=4

lanes=${KX_LANES:-}
if [ -z "$lanes" ]; then
  lanes=0
  if [ "$(basename "${1:-}")" = ctest ] || [ -n "${KX_BATCH_LANE:-}" ]; then
    lanes=$(kx_default_lanes)
  fi
fi
if [ "$lanes" -gt 0 ] && ! unshare --net true 2>/dev/null; then
  echo "no network namespaces here (they need root): the PE tests take turns in one lane" >&2
  lanes=0
fi

made=$lanes
if [ "$lanes" -gt 0 ] && [ -n "${KX_BATCH_LANE:-}" ]; then
  made=$((lanes + 1))
  export KX_BATCH_LANE=$made
else
  unset KX_BATCH_LANE
fi

pids=()
lane_dirs=()
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  local d
  for d in "${lane_dirs[@]}"; do
    WINEPREFIX=$d/prefix "$wineserver" -k >/dev/null 2>&1 || true
    for f in "$d"/*.pid; do [ -f "$f" ] && kill "$(<"$f")" 2>/dev/null || true; done
  done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# Starts Xvfb on the first free display from KX_DISPLAY_BASE (another Xvfb
# may take the same number at the same time: then the next one is tried).
# $1: log file, then the command prefix that runs it. Sets xvfb_display, xvfb_pid.
start_xvfb() {
  local log=$1 n=${KX_DISPLAY_BASE:-91} tries p
  shift
  for tries in $(seq 20); do
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    "$@" Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$log" 2>&1 &
    p=$!
    for _ in $(seq 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$p" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$p" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      xvfb_display=:$n xvfb_pid=$p
      return 0
    fi
    kill "$p" 2>/dev/null || true
    n=$((n + 1))
  done
  echo "no Xvfb display could be started (tried $tries)" >&2
  return 1
}

if [ -z "${KX_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  start_xvfb "$state/xvfb.log"
  pids+=("$xvfb_pid")
  export DISPLAY=$xvfb_display
fi

kx_wine_prefix "$wine" "$wineserver"

# The lanes: the namespaces and displays one after another (display numbers
# are taken in turn), then the prefix copies and their wineservers together.
# Each namespace is held by a process that ends with this script.
if [ "$lanes" -gt 0 ]; then
  own_net=$(readlink /proc/self/ns/net)
  for k in $(seq "$made"); do
    d=$state/lane-$k
    lane_dirs+=("$d")
    rm -rf "$d"
    mkdir -p "$d/home"
    unshare --net tail --pid=$$ -f /dev/null &
    echo $! >"$d/net.pid"
    for _ in $(seq 200); do
      [ "$(readlink "/proc/$(<"$d/net.pid")/ns/net")" != "$own_net" ] && break
      sleep 0.01
    done
    ns=(nsenter "--net=/proc/$(<"$d/net.pid")/ns/net")
    "${ns[@]}" ip link set lo up
    # A network beside loopback, as a recorder on the LAN is reached: one end
    # of a veth pair with an address, carrying the multicast route.
    "${ns[@]}" ip link add kx0 type veth peer name kx1
    "${ns[@]}" ip addr add 10.200.0.1/24 dev kx0
    "${ns[@]}" ip link set kx1 up
    "${ns[@]}" ip link set kx0 multicast on up
    "${ns[@]}" ip route add 224.0.0.0/4 dev kx0 src 10.200.0.1
    start_xvfb "$d/xvfb.log" "${ns[@]}"
    echo "$xvfb_pid" >"$d/xvfb.pid"
    echo "$xvfb_display" >"$d/display"
  done
  setup=()
  for k in $(seq "$made"); do
    (
      d=$state/lane-$k
      # wine's DLLs in system32 and winsxs (most of the prefix's 700 MB) are
      # only read: hard links; everything else is the lane's own copy.
      mkdir -p "$d/prefix"
      tar -C "$WINEPREFIX" --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/winsxs -cf - . |
        tar -C "$d/prefix" -xf -
      cp -al "$WINEPREFIX/drive_c/windows/system32" "$WINEPREFIX/drive_c/windows/winsxs" "$d/prefix/drive_c/windows/"
      cp "$HOME/.asoundrc" "$d/home/"
      export WINEPREFIX=$d/prefix HOME=$d/home DISPLAY="$(<"$d/display")"
      kx_wine_serve "$wine" "$wineserver" nsenter "--net=/proc/$(<"$d/net.pid")/ns/net"
    ) &
    setup+=($!)
  done
  wait "${setup[@]}"
  spec=$state/lanes.json
  {
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"lanes": ['
    for k in $(seq "$lanes"); do
      [ "$k" -eq 1 ] || printf ', '
      printf '{"id": "%s", "slots": %s}' "$k" "$lane_slots"
    done
    printf ']}]}\n'
  } >"$spec"
  export KX_LANES_DIR=$state KX_LANES_SPEC=$spec
fi

kx_wine_serve "$wine" "$wineserver"
"$@"

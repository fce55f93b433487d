#!/usr/bin/env bash
# Runs a command inside the PE test environment: a private wine prefix in the
# build tree, a persistent wineserver, Xvfb at 24-bit depth and a null ALSA
# device for wine's audio. Everything started here is stopped on exit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
state=${KX_WINE_STATE:-$root/${KX_BUILD:-build}/wine}
mkdir -p "$state/home"
export WINEPREFIX=$state/prefix
export HOME=$state/home
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64
export KX_WINE_ENV=1
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"
wineserver=/usr/lib/wine/wineserver64
wine=/usr/lib/wine/wine64

pids=()
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ -z "${KX_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  n=${KX_DISPLAY_BASE:-91}
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  export DISPLAY=":$n"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating wine prefix in $WINEPREFIX" >&2
  "$wine" wineboot -i >/dev/null 2>&1 || true
  "$wineserver" -w
fi
# Prefix settings, applied once per prefix: no crash dialog (a crash ends the
# process at once), and unmanaged top-level windows (with no window manager,
# wine otherwise waits about 2 s each time one is hidden or destroyed).
if [ ! -f "$WINEPREFIX/.kx-settings-1" ]; then
  "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  "$wineserver" -w
  touch "$WINEPREFIX/.kx-settings-1"
fi
"$wineserver" -p </dev/null >/dev/null 2>&1
# Start wine's own services now, detached from our pipes: otherwise the first
# test's services inherit its output pipe and the reader never sees its end.
"$wine" wineboot </dev/null >/dev/null 2>&1 || true
"$@"

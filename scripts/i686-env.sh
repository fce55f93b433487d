#!/usr/bin/env bash
# Runs a command inside the i686 test environment: Debian's 32-bit wine under
# qemu-user (this kernel runs no 32-bit code), a private 32-bit wine prefix in
# the build tree, a persistent wineserver, Xvfb at 24-bit depth and a null ALSA
# device. Wine starts helper processes of its own, so the kernel must hand
# 32-bit programs to qemu-i386: the command runs in a private user and mount
# namespace with its own binfmt_misc, and the machine's binfmt settings stay
# untouched. The namespace has its own network too (loopback and the multicast
# route on it), so the lane's fixed ports meet no other test's. Everything
# started here is stopped on exit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
qemu=${KX_QEMU_I386:-/usr/bin/qemu-i386}

if [ -z "${KX_I686_NS:-}" ]; then
  for f in "$qemu" /usr/lib/wine/wine; do
    [ -x "$f" ] || { echo "$f is missing: run scripts/i686-deps.sh" >&2; exit 1; }
  done
  export KX_I686_NS=1
  exec unshare --user --map-root-user --mount --net bash "$0" "$@"
fi

ip link set lo up
ip route add 224.0.0.0/4 dev lo src 127.0.0.1 2>/dev/null || true

binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/kx-i386" ]; then
  if ! mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
    echo "cannot mount a private binfmt_misc (it needs Linux 6.7 or later)" >&2
    exit 1
  fi
  # i386 ELF executables and shared objects; F: qemu is opened now, so it
  # serves every process started in this namespace.
  printf '%s' ':kx-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':F' \
    >"$binfmt/register"
fi

state=${KX_I686_STATE:-$root/${KX_BUILD:-build}/i686-wine}
export WINEARCH=win32
. "$root/scripts/wine-prefix.sh"
kx_wine_home "$state"
# Debian's wine has no preloader; the native server serves 32-bit clients too
# and costs no emulation.
export WINELOADERNOEXEC=1
export WINESERVER=/usr/lib/wine/wineserver64
export KX_I686_ENV=1
# Everything here runs under emulation: the tests' waits for a state may take
# this many times as long (tests/support/wait.h).
export KX_WAIT_FACTOR=${KX_WAIT_FACTOR:-4}
wine=/usr/lib/wine/wine

pids=()
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ -z "${KX_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  n=${KX_I686_DISPLAY_BASE:-191}
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  export DISPLAY=":$n"
fi

kx_wine_prefix "$wine" "$WINESERVER"
kx_wine_serve "$wine" "$WINESERVER"
"$@"

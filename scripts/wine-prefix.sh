# The wine prefix of a test environment, shared by scripts/wine-env.sh (wine64)
# and scripts/i686-env.sh (32-bit wine under qemu-user). Sourced; the caller
# sets WINEARCH first.

# kx_default_lanes: how many test lanes a machine gets unless KX_LANES says:
# half the cores, at least four but at most two a core. The PE tests mostly
# wait on windows and sockets, so on a small machine they get more lanes than
# cores (the busy rounds hold at two a core) rather than trail the builds.
kx_default_lanes() {
  local cores lanes
  cores=$(nproc)
  lanes=$((cores / 2))
  [ "$lanes" -ge 4 ] || lanes=$((2 * cores < 4 ? 2 * cores : 4))
  echo "$lanes"
}

# kx_wine_home STATE: the prefix and HOME in the folder STATE, wine quiet, and
# wine's sound on the null ALSA device.
kx_wine_home() {
  local state=$1
  mkdir -p "$state/home"
  export WINEPREFIX=$state/prefix
  export HOME=$state/home
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$HOME/.asoundrc"
  # The machine's ALSA configuration without its drop-in folders: PulseAudio,
  # once installed, puts a hook there that 32-bit wine cannot load and a default
  # that is not the null device. Every test keeps the null device; the audio
  # tests reach their own PulseAudio daemon through PULSE_SERVER
  # (scripts/pulse-null.sh), and no test starts one by itself.
  grep -Ev '^[[:space:]]*"(/var/lib|/usr/etc|/etc)/alsa/conf\.d"$' /usr/share/alsa/alsa.conf >"$state/alsa.conf"
  export ALSA_CONFIG_PATH=$state/alsa.conf
  printf 'autospawn = no\n' >"$state/pulse-client.conf"
  export PULSE_CLIENTCONFIG=$state/pulse-client.conf
}

# kx_wine_prefix WINE WINESERVER: creates the prefix when it is missing and
# applies the settings once per prefix: no crash dialog (a crash ends the
# process at once), unmanaged top-level windows (with no window manager, wine
# otherwise waits about 2 s each time one is hidden or destroyed), and no SDL
# in wine's HID bus driver (its game-controller thread polls without end and
# took 2 to 5% of a core in every prefix; no test has a game controller).
kx_wine_prefix() {
  local wine=$1 wineserver=$2
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating the $WINEARCH wine prefix in $WINEPREFIX" >&2
    "$wine" wineboot -i >/dev/null 2>&1 || true
    "$wineserver" -w
  fi
  if [ ! -f "$WINEPREFIX/.kx-settings-2" ]; then
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    "$wine" reg add 'HKLM\System\CurrentControlSet\Services\WineBus' /v 'Enable SDL' /t REG_DWORD /d 0 \
      /f >/dev/null 2>&1
    "$wineserver" -w
    touch "$WINEPREFIX/.kx-settings-2"
  fi
}

# kx_wine_serve WINE WINESERVER [COMMAND PREFIX...]: the prefix's persistent
# wineserver, and wine's own services started now, detached from our pipes:
# otherwise the first test's services inherit its output pipe and the reader
# never sees its end. A command prefix (nsenter) runs both in a namespace.
kx_wine_serve() {
  local wine=$1 wineserver=$2
  shift 2
  "$@" "$wineserver" -p </dev/null >/dev/null 2>&1
  "$@" "$wine" wineboot </dev/null >/dev/null 2>&1 || true
}

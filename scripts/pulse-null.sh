#!/usr/bin/env bash
# Runs a command with an audio output that really moves samples: a private
# PulseAudio daemon whose one sink is a null sink at 8000 Hz mono, its monitor
# the default source, so what a program plays can be recorded in real time.
# PULSE_SERVER names the daemon to the command (wine's sound then goes through
# it); the daemon ends with the command. Only the audio tests run under it:
# every other test keeps the null ALSA device of scripts/wine-env.sh.
# Usage: scripts/pulse-null.sh COMMAND [ARGS...]
set -euo pipefail
command -v pulseaudio >/dev/null || { echo "pulseaudio is missing: run scripts/install-deps.sh" >&2; exit 1; }
dir=$(mktemp -d /tmp/kx-pulse.XXXXXX)
pid=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$pid" ] || wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
cat >"$dir/pulse.pa" <<PA
load-module module-null-sink sink_name=kxnull rate=8000 channels=1 format=s16le
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
set-default-sink kxnull
set-default-source kxnull.monitor
PA
# The daemon's own folders are the private one; root may run it too.
HOME=$dir XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --disallow-exit --disallow-module-loading --use-pid-file=no --log-target=file:"$dir/log" \
  -F "$dir/pulse.pa" </dev/null >/dev/null 2>&1 &
pid=$!
for _ in $(seq 200); do
  [ -S "$dir/native" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -S "$dir/native" ]; then
  echo "the private PulseAudio daemon did not start:" >&2
  cat "$dir/log" >&2 2>/dev/null || true
  exit 1
fi
export PULSE_SERVER=unix:$dir/native
"$@"

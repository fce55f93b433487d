#!/usr/bin/env bash
# Runs the client Korvex under wine64 in a program folder of its own that
# holds Korvex.exe, the DLLs beside it, the Languages folder and a host book
# (a sample one is written when the folder has none).
# Usage: scripts/run-korvex.sh [program folder]   (default: $KX_BUILD/korvex-run)
# KX_KORVEX_SECONDS=n ends the program after n seconds (for unattended runs).
# Inside scripts/wine-env.sh (KX_WINE_ENV set) it uses that environment;
# otherwise it starts one (KX_KEEP_DISPLAY=1 keeps the current DISPLAY).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
broot=${KX_BUILD:-build}
case $broot in /*) ;; *) broot=$root/$broot ;; esac
bin=$broot/win64/bin
dir=${1:-$broot/korvex-run}
if [ ! -f "$bin/Korvex.exe" ]; then
  echo "no $bin/Korvex.exe: build win64 first (scripts/build.sh win64)" >&2
  exit 1
fi
mkdir -p "$dir/Languages"
dir=$(cd "$dir" && pwd)
cp -f "$bin/Korvex.exe" "$bin"/*.dll "$dir/"
cp -f "$bin"/Languages/*.lng "$dir/Languages/"
if [ ! -f "$dir/Korvex.xml" ]; then
  cat >"$dir/Korvex.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<HostBook Name="Korvex" DisconnectTime="0" AutoReconnect="1" VideoFormat="0" OSD="15" ThirdSoft="" map="">
  <Host Name="Demo recorder" IP="127.0.0.1" Port="5000" Password="" Admin="" num="4" map="True" CoordinateX="40" CoordinateY="50">
    <channel Name="Channel 1" ChannelState="1" CirclePlay="1" MonitorState="0" AlarmRecord="0" AlarmRecordTime="30" CoordinateX="20" CoordinateY="20"/>
    <channel Name="Channel 2" ChannelState="1" CirclePlay="1" MonitorState="0" AlarmRecord="0" AlarmRecordTime="30" CoordinateX="40" CoordinateY="20"/>
    <channel Name="Channel 3" ChannelState="1" CirclePlay="1" MonitorState="0" AlarmRecord="0" AlarmRecordTime="30" CoordinateX="60" CoordinateY="20"/>
    <channel Name="Channel 4" ChannelState="1" CirclePlay="1" MonitorState="0" AlarmRecord="0" AlarmRecordTime="30" CoordinateX="80" CoordinateY="20"/>
  </Host>
</HostBook>
XML
  echo "sample host book written: $dir/Korvex.xml" >&2
fi

run=(/usr/lib/wine/wine64 "$dir/Korvex.exe")
if [ -n "${KX_KORVEX_SECONDS:-}" ]; then
  run=(timeout --preserve-status "$KX_KORVEX_SECONDS" "${run[@]}")
fi
cd "$dir"
if [ -n "${KX_WINE_ENV:-}" ]; then
  exec "${run[@]}"
fi
exec "$root/scripts/wine-env.sh" "${run[@]}"

#!/usr/bin/env bash
# The main job: installs what is missing, builds, writes a recorder stream
# file, then runs the simulated recorder and Korvex side by side so that an
# operator can put its channels live.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh native win64
broot=${KX_BUILD:-build}
out=$broot/demo
mkdir -p "$out"
"$broot/native/bin/streamtool" --seconds 10 --index --file-header "demo recorder:camera 1" "$out/demo.mp4"
echo "stream file written: $out/demo.mp4"

# The simulated recorder on the port of the sample host book of run-korvex.sh.
seconds=${KX_DEMO_SECONDS:-120}
"$broot/native/bin/recsim" --port 5000 --channels 4 --transport tcp --exit-after $((seconds + 30)) \
  --log "$out/recsim.log" &
recsim_pid=$!
trap 'kill $recsim_pid 2>/dev/null || true' EXIT
cat <<TEXT
simulated recorder: 127.0.0.1 port 5000, four channels (log: $out/recsim.log)
Korvex runs for $seconds s (KX_DEMO_SECONDS); windows 1 to 4 are connected through
the window menu by a helper. To watch a channel yourself: right-click a video
window, choose "Connect", pick "Demo recorder" and a channel, leave the password
empty and press OK.
TEXT
# Korvex and the helper share one wine environment. The program ended by its
# time limit (SIGTERM, 143) is the normal end here.
export KX_DEMO_SECONDS=$seconds KX_DEMO_OUT=$out KX_DEMO_BIN=$broot/win64/bin
rc=0
bash scripts/wine-env.sh bash -c '
  KX_KORVEX_SECONDS=$KX_DEMO_SECONDS bash scripts/run-korvex.sh "$KX_DEMO_OUT/korvex" & korvex=$!
  KX_SCREENSHOT="Z:$(realpath "$KX_DEMO_OUT")/korvex-live.bmp" \
    timeout -k 10 "$KX_DEMO_SECONDS" /usr/lib/wine/wine64 "$KX_DEMO_BIN/korvex_connect_four.exe" ||
    echo "not every window connected"
  wait $korvex' || rc=$?
[ "$rc" -eq 0 ] || [ "$rc" -eq 143 ]

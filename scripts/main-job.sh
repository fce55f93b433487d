#!/usr/bin/env bash
# The main job: installs what is missing, builds, and runs the suite against a
# generated recorder stream.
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

#!/usr/bin/env bash
# The large-disk benchmark (not part of the tests): Dorrak opens a backup image
# of 65536 sessions, the last of them of 65536 records of one file (the image
# tool's --session-copies and --copies), driven as an operator drives it; it
# prints how long the disk library alone takes to read the image, then the
# device dialog's end, the tree, the file list, four sorts and the close, and
# the longest the window was held while the tree filled and while the files
# were listed (target at most 100 ms), beside an idle window's longest wait
# (what the machine itself held back).
# Runs in a wine state of its own, from a folder of links to the win64
# programs, so nothing is left in the registry or beside the programs. Needs
# the native and win64 builds. Usage:
#   scripts/bench-dorrak.sh
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
bin=build/win64/bin
kx_bench_need "$bin/dorrak_scalebench.exe" "$bin/Dorrak.exe" build/native/bin/streamtool build/native/bin/backupimage
kx_bench_work dorrak
kx_bench_prefix "$work/wine"
mkdir "$work/bin"
for f in "$root/$bin"/*; do ln -s "$f" "$work/bin/"; done
a=$work/20260101-120000-01000301.mp4
build/native/bin/streamtool --seconds 2 --start 2026-01-01T12:00:00 "$a" >/dev/null
build/native/bin/backupimage "$work/huge.img" --session --session-copies 65535 "$a" --session "$a" --copies 65536
win() { echo "Z:$(readlink -f "$1" | sed 's|/|\\|g')"; }
echo "Dorrak, an image of 65536 sessions, the last of 65536 files:"
KX_WINE_STATE=$work/wine KX_LANES=0 bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 \
  "$work/bin/dorrak_scalebench.exe" "$(win "$work/huge.img")"

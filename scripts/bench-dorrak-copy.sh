#!/usr/bin/env bash
# The USB copy benchmark (not part of the tests): a 256 MB stream file (a
# minute of the stream tool's picture, repeated) in a backup image of
# 512-byte sectors, copied by Dorrak through its copy dialog (driven as an
# operator drives it, timed from Start to the box telling the copy is
# complete; best of three, the first reading the image into the cache) and,
# side by side under wine64, the same bytes copied with
# CopyFile (best of three, warm cache). Prints MB/s of both and their ratio.
# Runs in a wine state of its own, from a folder of links to the win64
# programs (the copies and the disk entries go there and into that state's
# registry, and are removed with it). Needs the native and win64 builds. Usage:
#   scripts/bench-dorrak-copy.sh [MEGABYTES]     (default 256)
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
mb=${1:-256}
exe=build/win64/bin/dorrak_copybench.exe
tool=build/native/bin/streamtool
image=build/native/bin/backupimage
kx_bench_need "$exe" "$tool" "$image" build/win64/bin/Dorrak.exe
kx_bench_work dorrak
kx_bench_prefix "$work/wine"
mkdir "$work/bin"
for f in "$root"/build/win64/bin/*; do ln -s "$f" "$work/bin/"; done
src=$work/20260101-120000-01000301.mp4
"$tool" --seconds 60 --start 2026-01-01T12:00:00 "$work/minute.mp4"
piece=$(stat -c %s "$work/minute.mp4")
copies=$(( (mb * 1024 * 1024 + piece - 1) / piece ))
: >"$src"
for _ in $(seq "$copies"); do cat "$work/minute.mp4" >>"$src"; done
"$image" "$work/disk.img" --session "$src"
echo "stream file: $(( $(stat -c %s "$src") / 1048576 )) MB; image: $(( $(stat -c %s "$work/disk.img") / 1048576 )) MB of 512-byte sectors"
win() { echo "Z:$(readlink -f "$1" | sed 's|/|\\|g')"; }
KX_WINE_STATE=$work/wine KX_LANES=0 bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 \
  "$work/bin/$(basename "$exe")" "$(win "$work/disk.img")" "$(win "$src")"

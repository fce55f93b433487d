#!/bin/sh
# Stream files and backup images of the Kestrum stand-in's tests, made by the
# native tools: kestrum_images.sh NATIVE_BIN OUT_FOLDER
set -e
bin=$1
out=$2
mkdir -p "$out"
a=$out/20260101-120000-01000301.mp4
b=$out/20260203-040506-12171704.mp4
"$bin/streamtool" --seconds 3 --start 2026-01-01T12:00:00 "$a"
"$bin/streamtool" --seconds 2 --size ntsc-2cif --start 2026-02-03T04:05:06 "$b"
"$bin/backupimage" --total 4000000 "$out/disk.img" \
  --session --backup 2026-03-01T10:20:30 "$a" --bad 5 "$b" \
  --session --file-count 4 "$b"
"$bin/backupimage" --sector-size 4096 "$out/big.img" --session "$a"

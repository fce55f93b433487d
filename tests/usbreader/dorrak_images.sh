#!/bin/sh
# Stream files and backup images for Dorrak's tests, made by the native tools:
# dorrak_images.sh NATIVE_BIN OUT_FOLDER
set -e
bin=$1
out=$2
mkdir -p "$out"
a=$out/20260101-120000-01000301.mp4
b=$out/20260203-040506-12171704.mp4
c=$out/20251231-080000-03020200.mp4
"$bin/streamtool" --seconds 3 --start 2026-01-01T12:00:00 "$a"
"$bin/streamtool" --seconds 2 --size ntsc-2cif --start 2026-02-03T04:05:06 "$b"
"$bin/streamtool" --seconds 2 --start 2025-12-31T08:00:00 "$c"
# 3145728 sectors of 512 bytes: 1536 megabytes.
"$bin/backupimage" --total 3145728 "$out/disk.img" \
  --session --backup 2026-03-01T10:20:30 "$a" "$b" --type 9 --quality 7 --audio 5 "$c" \
  --session --file-count 0 "$a" \
  --session --file-count 1 "$a" "$b"
# 65536 sessions, the last of them of 65536 records of one file in an order
# of their own (the tool moves each copy's times on).
"$bin/backupimage" "$out/huge.img" --session --session-copies 65535 "$a" --session "$a" --copies 65536
# 65536 sessions of one file each: a tree of 65537 items to fill.
"$bin/backupimage" "$out/sessions.img" --session --session-copies 65536 "$a"
"$bin/backupimage" --sector-size 4096 "$out/big.img" --session "$a"
"$bin/backupimage" --sector-size 0 "$out/none.img" --session "$a"
# Sector 5 of the first file cannot be read.
"$bin/backupimage" "$out/bad.img" --session "$a" --bad 5 "$c"
# A file long enough to be cancelled while a slowed disk reads it.
l=$out/20260105-060000-02000301.mp4
"$bin/streamtool" --seconds 120 --start 2026-01-05T06:00:00 "$l"
"$bin/backupimage" "$out/long.img" --session "$l"
# A recording of sound alone: it plays, and no picture comes.
s=$out/20260107-090000-01000301.mp4
"$bin/streamtool" --seconds 20 --no-video --start 2026-01-07T09:00:00 "$s"
"$bin/backupimage" "$out/soundonly.img" --session "$s"

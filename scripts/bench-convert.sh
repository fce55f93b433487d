#!/usr/bin/env bash
# The converter benchmark (not part of the tests): one stream file (D1 PAL
# pictures with sound, from the stream tool) converted to AVI by the
# converter's own call, timed around the call in a small program under
# wine64, and side by side the same pictures and sound put into an AVI file
# by `ffmpeg -c copy` (the pictures as an MPEG-4 elementary stream and the
# sound as WAV, extracted beforehand and not timed). Same disk, warm cache,
# best of three each; figures in MB of stream file per second. Runs in a
# wine state of its own (KX_WINE_STATE, by default a new folder beside the
# files), removed at the end with everything else it wrote.
# Needs the native and win64 builds. Usage:
#   scripts/bench-convert.sh [MEGABYTES]     (default 200)
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
mb=${1:-200}
exe=build/win64/bin/convertbench.exe
tool=build/native/bin/streamtool
kx_bench_need "$exe" "$tool"
kx_bench_work convert
export KX_WINE_STATE=${KX_WINE_STATE:-$work/wine}
# Resolution 1 with sound, rate code 0: the name the recorder would give it.
src=$work/20260101-120000-01001001.mp4

# The tool's test picture compresses well: a minute of it is repeated until
# the file has the size asked for (every copy starts with a key frame).
"$tool" --seconds 60 --size d1 --key-interval 25 "$work/minute.mp4"
piece=$(stat -c %s "$work/minute.mp4")
copies=$(( (mb * 1024 * 1024 + piece - 1) / piece ))
echo "making a stream file of $copies minutes of D1 PAL with sound (at least $mb MB)..."
: >"$src"
for _ in $(seq "$copies"); do cat "$work/minute.mp4" >>"$src"; done
size=$(stat -c %s "$src")

# The file is the minute repeated, so its pictures and sound are the
# minute's, repeated as often.
python3 - "$work/minute.mp4" "$work/video.m4v" "$work/audio.wav" "$copies" <<'PY'
import struct, sys, wave
STEP = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88,
        97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658,
        724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660,
        4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818,
        18500, 20350, 22385, 24623, 27086, 29794, 32767]
INDEX = [-1, -1, -1, -1, 2, 4, 6, 8] * 2
def adpcm(block):
    pred = struct.unpack_from('<h', block)[0]
    idx = min(max(struct.unpack_from('b', block, 2)[0], 0), 88)
    out = []
    for byte in block[4:]:
        for code in (byte >> 4, byte & 15):
            step = STEP[idx]
            d = step >> 3
            if code & 4: d += step
            if code & 2: d += step >> 1
            if code & 1: d += step >> 2
            pred = max(-32768, min(32767, pred - d if code & 8 else pred + d))
            idx = min(max(idx + INDEX[code], 0), 88)
            out.append(pred)
    return struct.pack('<%dh' % len(out), *out)
data, copies = open(sys.argv[1], 'rb').read(), int(sys.argv[4])
video, audio, pos, started = open(sys.argv[2], 'wb'), [], 0, False
while pos + 16 <= len(data):
    if data[pos:pos + 4] != b'\x55\xaa\xaa\x55':
        pos += 1
        continue
    kind, length = data[pos + 13], struct.unpack_from('>H', data, pos + 14)[0]
    payload = data[pos + 16:pos + 16 + length]
    pos += 16 + length
    started = started or kind == 0
    if not started:
        continue
    if kind <= 2:
        video.write(payload)
    elif kind == 3:
        audio.append(adpcm(payload))
video.close()
piece = open(sys.argv[2], 'rb').read()
open(sys.argv[2], 'wb').write(piece * copies)
audio = audio * copies
w = wave.open(sys.argv[3], 'wb')
w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
w.writeframes(b''.join(audio))
w.close()
PY

ffmpeg_times=()
for _ in 1 2 3; do
  s=$(date +%s.%N)
  ffmpeg -y -v error -f m4v -r 25 -i "$work/video.m4v" -i "$work/audio.wav" -map 0 -map 1 -c copy "$work/ffmpeg.avi"
  e=$(date +%s.%N)
  ffmpeg_times+=("$s:$e")
done
win() { echo "Z:$1" | sed 's|/|\\|g'; }
ours=$(KX_LANES=0 bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 "$exe" "$(win "$src")" "$(win "$work/ours.avi")" 3 |
  tr -d '\r' | tail -1)
python3 - "$size" "$ours" "${ffmpeg_times[@]}" <<'PY'
import sys
size, ours = int(sys.argv[1]), float(sys.argv[2])
theirs = min(float(e) - float(s) for s, e in (t.split(':') for t in sys.argv[3:]))
mb = size / 1048576
print(f"stream file: {mb:.0f} MB of D1 PAL with sound")
print(f"  converter (wine64, best of 3): {ours:.3f} s, {mb / ours:.1f} MB/s")
print(f"  ffmpeg -c copy (best of 3): {theirs:.3f} s, {mb / theirs:.1f} MB/s")
print(f"  ratio of throughputs: {theirs / ours:.2f} (target at least 0.5)")
PY

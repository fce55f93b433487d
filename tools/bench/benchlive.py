#!/usr/bin/env python3
"""Live-speed benchmark: the five figures of the live path and the file
player, each beside its reference, in one run. Not a test: it prints figures.

Run it through scripts/bench-live.sh, which sets up the wine environment.

Method
  decode    tools/bench/decodebench, natively: every video frame of a CIF
            stream through libxvidcore and the colour step; the reference is
            the scalar converter as it was, and Xvid's own BGRA output.
            Median of the passes, min..max as the spread.
  latency   liveprobe latency: frames sent into loopback TCP at 25 frames/s,
            one send per frame, to a Yarrow player in mode 1; the moving
            square's place on the window tells which frame is shown. The
            reference is the control run with 2048 filler bytes after every
            frame (the reader's buffer never waits there). Error: the probe
            polls the window about once a millisecond (poll gap printed), so a
            latency is late by at most one poll gap.
  wall      nine Yarrow players in mode 1, each fed by a native feeder here
            (one send per frame, 25 frames/s, CIF); processor time of every
            process of the benchmark's wine prefix (wineserver included) from
            /proc between the probe's two marks (the feeder and Xvfb are shown
            but not counted). Error: /proc counts in ticks
            of 10 ms per process, about 0.1 % of a core over 20 s per process.
  brenvik   Brenvik plays one CIF file at normal speed; the same accounting,
            split into the player's process (the probe, which hosts the
            engine, the platform's renderers and the sound mixer) and
            wineserver, with the process's busiest threads. Processor time is
            utime + stime, so other work on the machine does not count in it;
            --repeat runs, this build and the reference taking turns, and
            the median of each.
  floor     the platform's own share of the Brenvik figure: liveprobe floor
            runs a bare graph of wine's renderers fed by a source that does no
            work (8 kHz 16-bit mono PCM, 40 ms a sample, to the DirectSound
            renderer, as Brenvik's audio pin sends it; the same with the
            primary sound buffer set to that format first; the same tone at
            48 kHz stereo, the mixer's own rate, so nothing is resampled; a
            CIF RGB32 picture every 40 ms to the video renderer). Same accounting and
            runs as brenvik; sound + pictures is the least a player of one
            file with sound can cost here.

Other builds and tests share this machine: processor figures rise with its
load, so the reference build (--ref) is measured in the same run, right
after the build under test, and the ratios are what to compare.
"""
import argparse
import os
import socket
import statistics
import subprocess
import sys
import threading
import time

HZ = os.sysconf("SC_CLK_TCK")
OUTSIDE_WINE = {"python3", "Xvfb"}
WINE = "/usr/lib/wine/wine64"


def read_frames(path):
    data = open(path, "rb").read()
    frames, at = [], 0
    while at + 16 <= len(data) and data[at:at + 4] == b"\x55\xaa\xaa\x55":
        length = int.from_bytes(data[at + 14:at + 16], "big")
        if at + 16 + length > len(data):
            break
        frames.append((data[at + 13] < 3, data[at:at + 16 + length]))
        at += 16 + length
    return frames


class Feeder:
    """Listens on `count` loopback ports; sends the frames to whoever connects,
    one send per frame, video frames 40 ms apart, from the start again at the end."""

    def __init__(self, frames, count):
        self.frames, self.stop = frames, threading.Event()
        self.listeners = []
        for _ in range(count):
            s = socket.socket()
            s.bind(("127.0.0.1", 0))
            s.listen(1)
            self.listeners.append(s)
        self.ports = [s.getsockname()[1] for s in self.listeners]
        self.threads = [threading.Thread(target=self.serve, args=(s,), daemon=True) for s in self.listeners]
        for t in self.threads:
            t.start()

    def serve(self, listener):
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        start, n = time.monotonic(), 0
        try:
            while not self.stop.is_set():
                for video, frame in self.frames:
                    if self.stop.is_set():
                        break
                    if video:
                        delay = start + n * 0.040 - time.monotonic()
                        if delay > 0:
                            time.sleep(delay)
                        n += 1
                    conn.sendall(frame)
        except OSError:
            pass
        conn.close()

    def close(self):
        self.stop.set()
        for s in self.listeners:
            s.close()


def wine_processes(prefix):
    pids = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            env = open(f"/proc/{d}/environ", "rb").read().split(b"\0")
        except OSError:
            continue
        if b"WINEPREFIX=" + prefix.encode() in env:
            pids.append(int(d))
    return pids


def cpu_ticks(pids):
    total = {}
    for p in pids:
        try:
            fields = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
            total[p] = int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def thread_ticks(pid):
    """utime + stime of each thread of pid: {tid: (name, ticks)}."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for t in tids:
        try:
            stat = open(f"/proc/{pid}/task/{t}/stat").read()
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            fields = stat.rsplit(")", 1)[1].split()
            out[int(t)] = (name, int(fields[11]) + int(fields[12]))
        except (OSError, ValueError):
            pass
    return out


def run_marked(cmd, prefix, watch=None):
    """Runs a probe that prints 'mark start ...' and 'mark end ...'; returns
    (cores used by the prefix's processes between the marks, seconds, counts at
    both marks, per-process cores). With watch (a process name), also the
    cores of that process's threads as a list of (name, tid, cores)."""
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    marks, threads, names = {}, {}, {}
    for line in proc.stdout:
        parts = line.split()
        if len(parts) >= 2 and parts[0] == "mark":
            pids = wine_processes(prefix)
            marks[parts[1]] = (time.monotonic(), cpu_ticks(pids), [int(x) for x in parts[3:]])
            # Named while they run: some are gone once the probe has ended.
            for p in pids:
                try:
                    names[p] = open(f"/proc/{p}/comm").read().strip()
                except OSError:
                    names.setdefault(p, str(p))
                if watch and names[p] == watch:
                    threads[parts[1]] = thread_ticks(p)
            # The probe waits for this line before it goes on.
            proc.stdin.write("go\n")
            proc.stdin.flush()
    proc.stdin.close()
    proc.wait()
    if "start" not in marks or "end" not in marks:
        raise RuntimeError(f"{cmd[1:3]} gave no marks (exit {proc.returncode})")
    (t0, c0, n0), (t1, c1, n1) = marks["start"], marks["end"]
    span = t1 - t0
    used = {p: (c1[p] - c0.get(p, 0)) / HZ / span for p in c1}
    per = {}
    for p, u in used.items():
        name = names.get(p, str(p))
        per[name] = per.get(name, 0) + u
    # The feeder (this script, standing in for the recorder) and the X server
    # inherit the prefix's environment but are no wine processes.
    wine = sum(u for p, u in used.items() if names.get(p) not in OUTSIDE_WINE)
    if watch:
        t0s, t1s = threads.get("start", {}), threads.get("end", {})
        busy = [(name, tid, (ticks - t0s.get(tid, (name, 0))[1]) / HZ / span) for tid, (name, ticks) in t1s.items()]
        return wine, span, n0, n1, per, sorted(busy, key=lambda x: -x[2])
    return wine, span, n0, n1, per


def decode_figures(native, stream, passes):
    out = subprocess.run([os.path.join(native, "decodebench"), stream, str(passes)], capture_output=True,
                         text=True, check=False).stdout
    rows = {}
    for line in out.splitlines():
        kv = dict(x.split("=", 1) for x in line.split()[1:] if "=" in x)
        if "method" in kv:
            rows[kv["method"]] = kv
        elif "identical" in kv:
            rows["_"] = kv
    return rows


def latency_figures(win, stream, seconds, control):
    cmd = [WINE, os.path.join(win, "liveprobe.exe"), "latency", stream, str(seconds)] + (["filler"] if control else [])
    out = subprocess.run(cmd, capture_output=True, text=True, check=False).stdout
    for line in out.splitlines():
        if line.startswith("latency "):
            return dict(x.split("=", 1) for x in line.split()[1:])
    raise RuntimeError("the latency probe gave no figures")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--native", default="build/native/bin")
    ap.add_argument("--win", default="build/win64/bin")
    ap.add_argument("--ref", help="bin folder of a reference win64 build (Yarrow.dll, Brenvik.dll, decoder.dll, "
                                  "xvidcore.dll): measured beside the build under test")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--work", default="build/bench")
    ap.add_argument("--only", default="decode,latency,wall,brenvik,floor")
    ap.add_argument("--repeat", type=int, default=3, help="runs of the Brenvik figure per build")
    a = ap.parse_args()
    only = set(a.only.split(","))
    prefix = os.environ.get("WINEPREFIX", "")
    os.makedirs(a.work, exist_ok=True)
    stream = os.path.abspath(os.path.join(a.work, "cif.mp4"))
    secs = int(a.seconds) + 15
    subprocess.run([os.path.join(a.native, "streamtool"), "--seconds", str(secs), "--index", stream], check=True,
                   stdout=subprocess.DEVNULL)

    builds = [("this build", os.path.abspath(a.win))]
    if a.ref:
        # The probe is run from the reference folder so it loads that build's DLLs.
        ref = os.path.abspath(a.ref)
        subprocess.run(["cp", os.path.join(builds[0][1], "liveprobe.exe"), ref], check=True)
        builds.append(("reference", ref))

    print(__doc__.split("Method")[0].strip())
    print(f"load average at the start: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    results = {}

    if "decode" in only:
        d = decode_figures(a.native, stream, 7)
        step, former, bgra = (float(d[m]["us_per_frame"]) for m in ("step", "former", "xvid-bgra"))
        print("\n1. decode step per CIF frame (decode + colour), microseconds, median of 7 passes [min..max]")
        for m in ("decode", "step", "former", "xvid-bgra"):
            print(f"   {m:10s} {float(d[m]['us_per_frame']):8.1f}  [{d[m]['min']}..{d[m]['max']}]")
        print(f"   step / former step = {step / former:.2f} (goal <= 0.5); xvid-bgra / former = {bgra / former:.2f};"
              f" pictures identical to the former converter: {d['_']['identical']}")

    if "latency" in only:
        print("\n2. live latency, send to picture on the window, ms (goal: median < 60, p90 < 100)")
        for name, folder in builds:
            plain = latency_figures(folder, stream, a.seconds, False)
            control = latency_figures(folder, stream, a.seconds, True)
            results[(name, "latency")] = plain
            print(f"   {name:10s} median {plain['median_ms']:>6s} p90 {plain['p90_ms']:>6s} max {plain['max_ms']:>6s}"
                  f" ({plain['pictures']} pictures) | control with filler: median {control['median_ms']:>6s}"
                  f" p90 {control['p90_ms']:>6s} | ratio median/control "
                  f"{float(plain['median_ms']) / max(float(control['median_ms']), 0.1):.1f}"
                  f" | poll gap mean {plain['poll_mean_ms']} p99 {plain['poll_p99_ms']} ms")

    frames = read_frames(stream) if ({"wall"} & only) else None
    if "wall" in only:
        print("\n3+5. nine live CIF windows at 25 frames/s (704x576 wall), cores of all wine processes"
              " (goal < 0.5; shown pictures 25/s per window)")
        for name, folder in builds:
            feeder = Feeder(frames, 9)
            try:
                cores, span, n0, n1, per = run_marked(
                    [WINE, os.path.join(folder, "liveprobe.exe"), "wall", "704", "576", "5", str(a.seconds)]
                    + [str(p) for p in feeder.ports], prefix)
            finally:
                feeder.close()
            rates = [(b - c) / span for b, c in zip(n1, n0)]
            top = ", ".join(f"{k} {v:.2f}" for k, v in sorted(per.items(), key=lambda kv: -kv[1])[:5])
            results[(name, "wall")] = cores
            print(f"   {name:10s} {cores:.2f} cores over {span:.1f} s ({top}); pictures/s per window: "
                  + " ".join(f"{r:.1f}" for r in rates))

    if "brenvik" in only:
        print(f"\n4. Brenvik, one CIF file at normal speed, cores over {a.seconds:.0f} s (utime + stime), "
              f"{a.repeat} runs per build (goal < 0.05 with wineserver)")
        runs = {name: [] for name, _ in builds}
        for r in range(a.repeat):
            for name, folder in builds:
                cores, span, n0, n1, per, busy = run_marked(
                    [WINE, os.path.join(folder, "liveprobe.exe"), "brenvik", stream, "3", str(a.seconds)], prefix,
                    watch="liveprobe.exe")
                player = per.get("liveprobe.exe", 0)
                server = sum(c for n, c in per.items() if n.startswith("wineserver"))
                runs[name].append((player, server, cores))
                top = ", ".join(f"{n}/{tid} {c:.3f}" for n, tid, c in busy[:6] if c >= 0.001)
                print(f"   run {r + 1} {name:10s} player {player:.3f} + wineserver {server:.3f} = "
                      f"{player + server:.3f} (all wine processes {cores:.3f}) over {span:.1f} s, stream time "
                      f"advanced {n1[0] - n0[0]} s; threads: {top}")
        for name, _ in builds:
            med = [statistics.median(x[k] for x in runs[name]) for k in range(3)]
            spread = [x[0] + x[1] for x in runs[name]]
            results[(name, "brenvik")] = med[0] + med[1]
            print(f"   median {name:10s} player {med[0]:.3f} + wineserver {med[1]:.3f} = {med[0] + med[1]:.3f} "
                  f"[{min(spread):.3f}..{max(spread):.3f}] (all wine processes {med[2]:.3f})")

    if "floor" in only:
        print(f"\n6. the platform's floor: bare graphs of wine's renderers, cores over {a.seconds:.0f} s "
              f"(utime + stime), median of {a.repeat} runs")
        floor = {}
        for what in ("sound", "sound-primary", "sound-48k", "pictures"):
            runs = []
            for r in range(a.repeat):
                cores, span, n0, n1, per, busy = run_marked(
                    [WINE, os.path.join(builds[0][1], "liveprobe.exe"), "floor", what, "3", str(a.seconds)], prefix,
                    watch="liveprobe.exe")
                player = per.get("liveprobe.exe", 0)
                server = sum(c for n, c in per.items() if n.startswith("wineserver"))
                runs.append((player, server, (n1[0] - n0[0]) / span, busy))
            mid = sorted(runs, key=lambda x: x[0] + x[1])[len(runs) // 2]
            floor[what] = mid[0] + mid[1]
            top = ", ".join(f"{n}/{tid} {c:.3f}" for n, tid, c in mid[3][:5] if c >= 0.001)
            print(f"   {what:13s} player {mid[0]:.3f} + wineserver {mid[1]:.3f} = {mid[0] + mid[1]:.3f} "
                  f"[{min(x[0] + x[1] for x in runs):.3f}..{max(x[0] + x[1] for x in runs):.3f}], "
                  f"{mid[2]:.1f} samples/s; threads (median run): {top}")
        print(f"   floor of one file with sound (sound + pictures) = {floor['sound'] + floor['pictures']:.3f}"
              f" (Brenvik's goal < 0.05)")

    if a.ref:
        print("\nratios, this build / reference:")
        for what in ("latency", "wall", "brenvik"):
            if ("reference", what) in results:
                this, ref = results[("this build", what)], results[("reference", what)]
                if what == "latency":
                    this, ref = float(this["median_ms"]), float(ref["median_ms"])
                print(f"   {what:8s} {this / max(ref, 1e-9):.2f}")
    print(f"\nload average at the end: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Live-speed benchmark: what the operator sees of the live path, and the
file player, each figure beside its reference. Not a test: it prints figures.

Run it through scripts/bench-live.sh, which sets up a wine state of its own.

Method
  korvex    the real Korvex on the benchmark's own display, its host book
            with the overlay texts on, nine windows put live through its
            command mailbox as an operator's tool does, from the recorder
            simulator (nine channels, CIF, 25 pictures a second, TCP).
            Processor time between the marks of Korvex, wineserver and
            whatever Korvex started (utime + stime from /proc), Korvex's
            main thread apart; the pictures that reached the screen are
            counted by tools/bench/xprobe, which reads each window's square
            row from the X server's root window every 2 ms (a new square
            place is a new picture; Yarrow's own counter is printed beside).
            Pictures per second are counted over the span the probe looked
            (its first poll to its last) and judged against 25 less one
            picture over that span: a count is whole pictures, and the
            span's edges may cut one.
  screen    latency as the operator sees it: one wall window (liveprobe
            window) fed here, natively, one send per frame at 25 frames/s;
            xprobe reads the window's row on the root window without pause
            and stamps each new square place with the same monotonic clock
            the sender stamps its sends with. The poll gap (printed) bounds
            the error.
  decode    tools/bench/decodebench, natively: every video frame of a CIF
            stream through libxvidcore and the colour step; the reference is
            the scalar converter as it was, and Xvid's own BGRA output.
            Median of the passes, min..max as the spread.
  latency   (inside the process, before X) liveprobe latency: frames sent into loopback TCP at 25 frames/s,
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
import tempfile
import threading
import time

import benchkit
from benchkit import HZ, WINE, thread_ticks

# What every process of the benchmark may take beyond the seconds it measures
# before it counts as hung.
SLACK_S = 600

OUTSIDE_WINE = {"python3", "Xvfb", "recsim", "xprobe"}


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
    return list(benchkit.prefix_processes(prefix, exclude_self=False))


def cpu_ticks(pids):
    return {p: benchkit.cpu_ticks(p) for p in pids if os.path.exists(f"/proc/{p}")}


def run_marked(cmd, prefix, seconds, watch=None, on_line=None):
    """Runs a probe that prints 'mark start ...' and 'mark end ...'; returns
    (cores used by the prefix's processes between the marks, seconds, counts at
    both marks, per-process cores); the probe's bound is its SECONDS and
    SLACK_S. With watch (a process name), also the
    cores of that process's threads as a list of (name, tid, cores)."""
    proc = benchkit.start(cmd, seconds + SLACK_S, stdin=subprocess.PIPE, text=True)
    marks, threads, names, ppids = {}, {}, {}, {}
    for line in proc.lines():
        parts = line.split()
        if on_line:
            on_line(parts)
        if len(parts) >= 2 and parts[0] == "mark":
            pids = wine_processes(prefix)
            marks[parts[1]] = (time.monotonic(), cpu_ticks(pids), [int(x) for x in parts[3:]])
            # Named while they run: some are gone once the probe has ended.
            for p in pids:
                try:
                    with open(f"/proc/{p}/comm") as f:
                        names[p] = f.read().strip()
                except OSError:
                    names.setdefault(p, str(p))
                pp = benchkit.parent(p)
                if pp is not None:
                    ppids[p] = pp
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
    run_marked.used, run_marked.names, run_marked.ppids = used, names, ppids
    per = {}
    for p, u in used.items():
        name = names.get(p, str(p))
        per[name] = per.get(name, 0) + u
    # The feeder (this script), the recorder simulator, the screen probe and
    # the X server inherit the prefix's environment but are no wine processes.
    wine = sum(u for p, u in used.items() if names.get(p) not in OUTSIDE_WINE)
    if watch:
        t0s, t1s = threads.get("start", {}), threads.get("end", {})
        busy = [(name, tid, (ticks - t0s.get(tid, (name, 0))[1]) / HZ / span) for tid, (name, ticks) in t1s.items()]
        return wine, span, n0, n1, per, sorted(busy, key=lambda x: -x[2])
    return wine, span, n0, n1, per


def xprobe_cmd(native, seconds, rects, every=None):
    cmd = [os.path.join(native, "xprobe")] + (["--every", str(every)] if every else []) + [str(seconds)]
    return cmd + [",".join(str(v) for v in r) for r in rects]


def read_xprobe(out):
    """{window: [(t_ms, place)]}, and the poll line's figures."""
    pics, polls = {}, {}
    for line in out.splitlines():
        parts = line.split()
        if parts[:1] == ["pic"]:
            pics.setdefault(int(parts[1]), []).append((float(parts[2]), int(parts[3])))
        elif parts[:1] == ["polls"]:
            polls = dict(zip(parts[::2], parts[1::2]))
    return pics, polls


def percentile(v, q):
    v = sorted(v)
    return v[min(len(v) - 1, int(q * (len(v) - 1) + 0.5))] if v else float("nan")


def screen_latency(native, win, stream, seconds):
    """Send-to-screen latencies (ms) of one wall window, read from the X server."""
    frames = read_frames(stream)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    probe = benchkit.start([WINE, os.path.join(win, "liveprobe.exe"), "window", str(port)], seconds + SLACK_S,
                           stdin=subprocess.PIPE, text=True)
    conn, _ = listener.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    sent, stop = [], threading.Event()

    def feed():
        # Pictures at 25 a second; the square's place is the picture's number
        # in the file modulo 40.
        start, n = time.monotonic(), 0
        try:
            for video, frame in frames:
                if stop.is_set():
                    break
                if video:
                    delay = start + n * 0.040 - time.monotonic()
                    if delay > 0:
                        time.sleep(delay)
                    sent.append((time.monotonic() * 1000.0, n % 40))
                    n += 1
                conn.sendall(frame)
        except OSError:
            pass

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    rect = None
    for line in probe.lines():
        parts = line.split()
        if parts[:1] == ["window"]:
            rect = [int(x) for x in parts[1:5]]
            break
    try:
        if not rect:
            raise RuntimeError("the window probe showed no picture")
        time.sleep(1.0)  # past the first key picture's catch-up
        out = benchkit.run(xprobe_cmd(native, seconds, [rect]), seconds + SLACK_S).stdout
    finally:
        stop.set()
        probe.stdin.write("\n")
        probe.stdin.flush()
        probe.wait()
        feeder.join()
        conn.close()
        listener.close()
    pics, polls = read_xprobe(out)
    latencies = []
    for t, place in pics.get(0, []):
        # The newest picture with this place sent before it was seen.
        for ts, p in reversed(sent):
            if ts <= t and p == place:
                latencies.append(t - ts)
                break
    return latencies, polls


def looked_span(polls, seconds):
    """The seconds the screen probe looked (from its first poll to its last),
    else the seconds it was asked for."""
    try:
        span = float(polls["polls"]) * float(polls["mean_ms"]) / 1000.0
    except (KeyError, ValueError):
        span = 0.0
    return span if span > 0 else seconds


def rate_figure(what, counts, span, detail=""):
    """Pictures per second on the screen, the least of COUNTS over SPAN
    seconds, judged against the source's 25 a second less the count's
    resolution: a count over a span is whole pictures, so a window that showed
    every picture may show one less than 25 times the span (the picture the
    span's edge cut)."""
    resolution = 1.0 / span
    rates = [c / span for c in counts]
    benchkit.figure(what, min(rates), "pictures/s", "at least", round(25 - resolution, 3), "{:.2f}",
                    f" over {span:.1f} s, so the target is 25 less one picture over that span" + detail
                    + ("; each: " + " ".join(f"{r:.2f}" for r in rates) if len(rates) > 1 else ""))


def korvex_wall(native, win, tools, work, prefix, seconds, count=9):
    """Nine live windows of the real Korvex: (cores per part, span, counters at the marks, screen pictures, polls)."""
    folder = os.path.join(work, "korvex")
    recsim = benchkit.Recsim(os.path.join(native, "recsim"),
                             ["--port", "0", "--channels", str(count), "--transport", "tcp"], int(seconds) + 180)
    korvex = None
    try:
        port = recsim.port
        benchkit.korvex_program(win, folder, benchkit.book_xml(
            [benchkit.host_xml("Bench recorder", "127.0.0.1", port, count)], osd=15))
        korvex = benchkit.start([WINE, os.path.join(folder, "Korvex.exe")], seconds + 2 * SLACK_S, cwd=folder,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for w in range(count):
            subprocess.run([WINE, os.path.join(tools, "kxmailbox.exe"), "monitor", "open", "--key", str(w + 1), "--host",
                            "127.0.0.1", "--port", str(port), "--channel", str(w), "--window-wait", "30000"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        rects, result = [], {}

        def on_line(parts):
            if parts[:1] == ["window"]:
                rects.append([int(x) for x in parts[1:5]])
            elif parts[:2] == ["mark", "start"]:
                # Read from the screen from the start mark to the end mark,
                # into a file: nine windows fill a pipe's buffer within
                # seconds, and nothing reads the pipe before the end mark, so
                # the probe would stop reading the screen at the first write
                # that blocks.
                result["xprobe_out"] = tempfile.TemporaryFile(mode="w+")
                result["xprobe"] = benchkit.start(xprobe_cmd(native, seconds, rects, every=2), seconds + SLACK_S,
                                                  stdout=result["xprobe_out"], text=True)

        _, span, n0, n1, per, busy = run_marked(
            [WINE, os.path.join(tools, "wallprobe.exe"), str(count), "5", str(seconds)], prefix, seconds,
            watch="Korvex.exe", on_line=on_line)
        used, names, ppids = run_marked.used, run_marked.names, run_marked.ppids
        out = ""
        if "xprobe" in result:
            result["xprobe"].wait()
            result["xprobe_out"].seek(0)
            out = result["xprobe_out"].read()
    finally:
        if korvex:
            korvex.terminate()
            try:
                korvex.wait(timeout=10)
            except subprocess.TimeoutExpired:
                korvex.kill()
        recsim.stop()
    kpid = next((p for p, n in names.items() if n == "Korvex.exe"), None)
    family = {kpid} if kpid else set()
    grew = True
    while grew:
        grew = False
        for p, pp in ppids.items():
            if pp in family and p not in family:
                family.add(p)
                grew = True
    parts = {"korvex": sum(used.get(p, 0) for p in family if p == kpid),
             "started": sum(used.get(p, 0) for p in family if p != kpid),
             "wineserver": sum(u for p, u in used.items() if names.get(p, "").startswith("wineserver")),
             "main": next((c for n, tid, c in busy if tid == kpid), 0.0)}
    others = {n: u for p, u in used.items() if p not in family and not names.get(p, "").startswith("wineserver")
              for n in [names.get(p, str(p))] if n not in OUTSIDE_WINE and u >= 0.005}
    pics, polls = read_xprobe(out)
    screen = [len(pics.get(i, [])) for i in range(count)]
    return parts, span, n0, n1, screen, polls, busy, others


def decode_figures(native, stream, passes):
    out = benchkit.run([os.path.join(native, "decodebench"), stream, str(passes)], SLACK_S).stdout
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
    out = benchkit.run(cmd, seconds + SLACK_S).stdout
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
    ap.add_argument("--tools", default="build/win64/bin",
                    help="bin folder of the probes of Korvex (wallprobe.exe, kxmailbox.exe), run where they are")
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--work", default=None, help="folder for the benchmark's files (default: the wine state's)")
    ap.add_argument("--only", default="korvex,screen,decode",
                    help="any of korvex,screen,decode,latency,wall,brenvik,floor (default korvex,screen,decode)")
    ap.add_argument("--repeat", type=int, default=3, help="runs of the Brenvik figure per build")
    a = ap.parse_args()
    only = set(a.only.split(","))
    prefix = os.environ.get("WINEPREFIX", "")
    work = os.path.abspath(a.work or os.path.join(os.path.dirname(prefix) or ".", "work"))
    os.makedirs(work, exist_ok=True)
    stream = os.path.join(work, "cif.mp4")
    secs = int(a.seconds) + 15
    benchkit.run([os.path.join(a.native, "streamtool"), "--seconds", str(secs), "--index", stream], SLACK_S,
                 check=True, stdout=subprocess.DEVNULL)

    builds = [("this build", os.path.abspath(a.win))]
    if a.ref:
        # The probe runs from a copy of the reference's folder, so that it loads
        # that build's DLLs and nothing is written into either build.
        import shutil
        ref = os.path.join(work, "reference")
        shutil.copytree(os.path.abspath(a.ref), ref, dirs_exist_ok=True)
        shutil.copy2(os.path.join(builds[0][1], "liveprobe.exe"), ref)
        builds.append(("reference", ref))

    print(__doc__.split("Method")[0].strip())
    print(f"load average at the start: {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    results = {}

    if "korvex" in only:
        print(f"\nnine live windows of Korvex (overlay texts on, CIF at 25 pictures/s over TCP), {a.seconds:.0f} s")
        for name, folder in builds:
            parts, span, n0, n1, screen, polls, busy, others = korvex_wall(
                a.native, folder, os.path.abspath(a.tools), work, prefix, a.seconds)
            total = parts["korvex"] + parts["started"] + parts["wineserver"]
            counted = [(b - c) / span for b, c in zip(n1, n0)]
            results[(name, "korvex")] = total
            top = ", ".join(f"{tid} {c:.3f}" for _, tid, c in busy[:4] if c >= 0.001)
            benchkit.figure(f"{name}: Korvex + wineserver + what it started", total, "cores", "under", 0.45)
            print(f"  {name}: Korvex {parts['korvex']:.2f}, its main thread {parts['main']:.2f}, wineserver "
                  f"{parts['wineserver']:.2f}, started by Korvex {parts['started']:.2f}; busiest threads: {top}")
            if others:
                print(f"  {name}: other wine processes (not counted): "
                      + ", ".join(f"{n} {u:.2f}" for n, u in sorted(others.items(), key=lambda kv: -kv[1])))
            rate_figure(f"{name}: pictures on the screen per second, least of nine windows", screen,
                        looked_span(polls, a.seconds))
            print(f"  {name}: pictures decoded per second by the player (its own counter): "
                  + " ".join(f"{r:.1f}" for r in counted) + f"; screen polls every {polls.get('mean_ms', '?')} ms")

    if "screen" in only:
        print(f"\nlatency on the screen, send to picture on the X server's root window, one window, {a.seconds:.0f} s")
        for name, folder in builds:
            lat, polls = screen_latency(a.native, folder, stream, a.seconds)
            results[(name, "screen")] = percentile(lat, 0.5)
            benchkit.figure(f"{name}: median latency on the screen", percentile(lat, 0.5), "ms", "under", 60, "{:.1f}")
            benchkit.figure(f"{name}: p90 latency on the screen", percentile(lat, 0.9), "ms", "under", 100, "{:.1f}")
            rate_figure(f"{name}: distinct pictures on the screen per second", [len(lat)], looked_span(polls, a.seconds),
                        f"; max {percentile(lat, 1.0):.1f} ms; poll gap mean {polls.get('mean_ms', '?')} p99 "
                        f"{polls.get('p99_ms', '?')} ms (shm {polls.get('shm', '?')})")

    if "decode" in only:
        d = decode_figures(a.native, stream, 7)
        step, former, bgra = (float(d[m]["us_per_frame"]) for m in ("step", "former", "xvid-bgra"))
        print("\n1. decode step per CIF frame (decode + colour), microseconds, median of 7 passes [min..max]")
        for m in ("decode", "step", "former", "xvid-bgra"):
            print(f"   {m:10s} {float(d[m]['us_per_frame']):8.1f}  [{d[m]['min']}..{d[m]['max']}]")
        benchkit.figure("decode step / former step", step / former, "of the former", "at most", 0.5)
        print(f"   xvid-bgra / former = {bgra / former:.2f}; pictures identical to the former converter: "
              f"{d['_']['identical']}")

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
                    + [str(p) for p in feeder.ports], prefix, a.seconds)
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
                    a.seconds, watch="liveprobe.exe")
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
                    a.seconds, watch="liveprobe.exe")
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
        for what in ("korvex", "screen", "latency", "wall", "brenvik"):
            if ("reference", what) in results:
                this, ref = results[("this build", what)], results[("reference", what)]
                if what == "latency":
                    this, ref = float(this["median_ms"]), float(ref["median_ms"])
                print(f"   {what:8s} {this / max(ref, 1e-9):.2f}")
    print(f"\nload average at the end: {os.getloadavg()[0]:.1f}")
    return 3 if benchkit.missed() else 0


if __name__ == "__main__":
    sys.exit(main())

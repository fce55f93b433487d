#!/usr/bin/env python3
"""How Korvex's main window answers while its live windows' streams are cut
(scripts/bench-cutanswers.sh). Runs inside scripts/wine-env.sh.

The soak's Korvex part (tests/korvex/soakdriver.cpp) runs for --seconds with
its recorders writing their event logs as they go (KX_SOAK_LOGS); answertrace
asks Korvex's main window every 20 ms and prints each answer of 40 ms or more
as it comes. Everything is stamped with this process's clock on arrival: the
logs are read every 10 ms, the prober's lines as they are printed. For each
slow answer the report lists what the recorders did in the 6 s before it
(a TCP window sees its stream end at once, a datagram window only after 5 s
without a datagram) and the Korvex part's step; then, for each kind of event,
how many slow answers had one at each distance before them, beside how many
answers of any speed would have by chance.
"""
import argparse
import glob
import os
import shutil
import subprocess
import threading
import time

import benchkit
from benchkit import WINE
EVERY_MS, SLOW_MS = 20, 40


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=int, default=300)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--no-cuts", action="store_true")
    ap.add_argument("--keep")
    a = ap.parse_args()
    logs = os.path.join(a.work, "logs")
    os.makedirs(logs)
    env = dict(os.environ, WINEDEBUG="-all", KX_SOAK_SECONDS=str(a.seconds), KX_SOAK_LOGS=logs)
    if a.no_cuts:
        env["KX_SOAK_CUTS"] = "0"
    t0 = time.monotonic()
    events = []  # (t, source, text)
    lock = threading.Lock()

    def add(source, text):
        with lock:
            events.append((time.monotonic() - t0, source, text))

    korvex = benchkit.start([WINE, os.path.join(a.bin, "korvex_soakdriver.exe"), "--gtest_brief=1"], a.seconds + 1200,
                            env=env, stderr=subprocess.STDOUT)
    started = threading.Event()

    def read_korvex():
        for text in korvex.lines():
            text = text.rstrip("\r\n")
            if text.startswith("soak korvex-step "):
                add("step", text.split()[2])
            elif "started windows=" in text:
                started.set()
            elif text.startswith("soak korvex") or "Failure" in text:
                print("  " + text, flush=True)
    threading.Thread(target=read_korvex, daemon=True).start()

    stop = threading.Event()

    def tail_logs():
        offsets = {}
        while not stop.is_set():
            for path in glob.glob(os.path.join(logs, "*.log")):
                name = os.path.basename(path)[:-4]
                with open(path, errors="replace") as f:
                    f.seek(offsets.get(path, 0))
                    chunk = f.read()
                    # Whole lines only; the rest is read next time.
                    cut = chunk.rfind("\n") + 1
                    offsets[path] = offsets.get(path, 0) + len(chunk[:cut].encode())
                for ln in chunk[:cut].splitlines():
                    words = ln.split()
                    if len(words) > 2 and words[2] in ("stream-start", "stream-stop"):
                        add(name, " ".join(words[2:]))
            time.sleep(0.01)
    tailer = threading.Thread(target=tail_logs, daemon=True)
    tailer.start()

    if not started.wait(300):
        print("cut answers: Korvex's part did not start")
        korvex.kill()
        return 1
    tracer = benchkit.start([WINE, os.path.join(a.bin, "answertrace.exe"), "TMainForm", str(a.seconds - 30),
                             str(EVERY_MS), str(SLOW_MS)], a.seconds + 600, env=env)
    summary = []
    traced_from = time.monotonic() - t0
    for text in tracer.lines():
        text = text.strip()
        if text.startswith("slow "):
            add("slow", text)
        elif text.startswith("looks "):
            summary.append(text)
    tracer.wait()
    traced_to = time.monotonic() - t0
    korvex.wait()
    stop.set()
    tailer.join()

    with lock:
        rows = sorted(events)
    if a.keep:
        os.makedirs(a.keep, exist_ok=True)
        with open(os.path.join(a.keep, "events.txt"), "w") as f:
            for t, source, text in rows:
                f.write(f"{t:.3f} {source} {text}\n")
        for path in glob.glob(os.path.join(logs, "*.log")):
            shutil.copy(path, a.keep)

    slow = []
    for t, source, text in rows:
        if source == "slow":
            kv = dict(p.split("=", 1) for p in text.split()[1:] if "=" in p)
            took = float(kv["ms"])
            slow.append((t - took / 1000, took, float(kv["own_ms"])))
    others = [(t, s, x) for t, s, x in rows if s not in ("slow", "step")]
    steps = [(t, x) for t, s, x in rows if s == "step"]

    def kind(source, text):
        w = text.split()
        reason = next((p[7:] for p in w if p.startswith("reason=")), "")
        return f"{source} {w[0]}{' ' + reason if reason else ''}"

    print(f"\n{'no cuts' if a.no_cuts else 'cuts every 10 s'}: {summary[0] if summary else 'no summary'}")
    print(f"stream events logged: {len(others)}")
    print("\nanswers of 100 ms or more (start of the look, time it took, the prober's own idle window after):")
    for start, took, own in slow:
        if took < 100:
            continue
        step = [x for t, x in steps if t <= start]
        near = [(start - t, kind(s, x)) for t, s, x in others if 0 <= start - t <= 6 or 0 <= t - start <= took / 1000]
        print(f"  {start:8.2f} s  {took:6.1f} ms  own {own:5.1f} ms  step {step[-1] if step else '-'}")
        for d, k in sorted(near)[:6]:
            print(f"      {-d * 1000:+7.0f} ms  {k}")

    # For each kind of event: how many slow answers (40 ms or more) began
    # within each distance after one, against how many looks of the whole
    # trace would by chance (the share of the trace's time those windows cover).
    bins = [(0, 0.1), (0.1, 0.3), (0.3, 1), (1, 3), (3, 4.9), (4.9, 5.3), (5.3, 6)]
    kinds = sorted({kind(s, x) for t, s, x in others})
    span = max(traced_to - traced_from, 1)
    print(f"\nslow answers (of {len(slow)}) that began within each distance after an event of the kind;"
          " in brackets what chance alone gives:")
    print("  " + " " * 40 + "".join(f"{f'{lo:g}-{hi:g} s':>14}" for lo, hi in bins))
    for k in kinds:
        times = [t for t, s, x in others if kind(s, x) == k and traced_from - 6 <= t <= traced_to]
        cells = []
        for lo, hi in bins:
            hit = sum(1 for start, _, _ in slow if any(lo <= start - t < hi for t in times))
            covered = set()
            for t in times:
                covered.update(range(int((t + lo) * 10), int((t + hi) * 10)))
            chance = len(slow) * min(1.0, len(covered) / 10 / span)
            cells.append(f"{hit:>6} ({chance:5.1f})")
        print(f"  {k[:40]:<40}" + "".join(f"{c:>14}" for c in cells))
    return 0 if korvex.returncode == 0 else 1


if __name__ == "__main__":
    raise SystemExit(main())

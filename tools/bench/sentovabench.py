#!/usr/bin/env python3
"""The alarm centre benchmark (scripts/bench-sentova.sh): Sentova's processor
time idle in the tray and with its window shown, then 500 recorders sending
1000 reports a second for 10 s (half of them input changes; --seconds for a
longer flood, sampled every 10 s), then 600 new senders and one report. Runs
inside scripts/wine-env.sh (its own wine state); the recorders are the native
simulator's alarm sender."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import benchkit
from benchkit import HZ as TICK, WINE, Recsim, alarm_source as source, cpu_ticks, free_udp_port, loads as load, \
    pids_of, resident_kb

RECORDERS, ROUNDS = 500, 10
# The hang bounds of the probe's asks and of Sentova's whole run.
ASK_S, SENTOVA_S = 120, 3600


def measure(seconds, prefix):
    """Cores used by Sentova and by this prefix's wineserver over `seconds`."""
    sentova = pids_of("Sentova.exe", prefix)
    server = pids_of("wineserver", prefix)
    a = [sum(cpu_ticks(p) for p in sentova), sum(cpu_ticks(p) for p in server)]
    t0 = time.monotonic()
    time.sleep(seconds)
    b = [sum(cpu_ticks(p) for p in sentova), sum(cpu_ticks(p) for p in server)]
    span = time.monotonic() - t0
    return [(b[i] - a[i]) / TICK / span for i in range(2)]


def idle(what, seconds, prefix):
    s, w = measure(seconds, prefix)
    benchkit.figure(what, s + w, "cores", "under", 0.02, "{:.3f}", f" (Sentova {s:.3f}, wineserver {w:.3f})")

class LogCounter:
    """Lines in the recorders' logs so far, reading only what was added since the last look."""

    def __init__(self, logdir):
        self.logdir, self.seen, self.lines = logdir, {}, 0

    def count(self):
        for k in range(RECORDERS):
            for name in (f"ExternalAlarm@{source(k)}.log", f"RunTimeInfo@{source(k)}.log"):
                path = os.path.join(self.logdir, name)
                at = self.seen.get(path, 0)
                try:
                    with open(path, "rb") as f:
                        f.seek(at)
                        added = f.read()
                except OSError:
                    continue
                # A line is counted once its CR LF is there.
                end = added.rfind(b"\r\n")
                if end < 0:
                    continue
                self.lines += added[:end + 2].count(b"\r\n")
                self.seen[path] = at + end + 2
        return self.lines


class Sampler:
    """Every 10 s of the flood: reports logged a second, the backlog (sent less logged), Sentova's resident
    memory and the processor time of Sentova and of its wineserver."""

    def __init__(self, sim, logdir, prefix):
        self.sim, self.counter, self.prefix = sim, LogCounter(logdir), prefix
        self.t0 = self.t = time.monotonic()
        self.logged = 0
        self.cpu = self.ticks()
        print("  t s | logged/s | sent | logged | backlog | Sentova MB | cores Sentova + wineserver + the prefix's "
              "other processes | load", flush=True)

    def ticks(self):
        everyone = sum(cpu_ticks(p) for p in pids_of(".exe", self.prefix)) + sum(cpu_ticks(p) for p in pids_of("wineserver", self.prefix))
        sentova = sum(cpu_ticks(p) for p in pids_of("Sentova.exe", self.prefix))
        server = sum(cpu_ticks(p) for p in pids_of("wineserver", self.prefix))
        return [sentova, server, everyone - sentova - server]

    def sample(self):
        now = time.monotonic()
        # Sent counted after logged: the backlog may come out a little high, never low.
        logged = self.counter.count()
        sent = max(0, self.sim.count("alarm kind=inputs")) + max(0, self.sim.count("alarm kind=log"))
        cpu = self.ticks()
        span = now - self.t
        cores = [(cpu[i] - self.cpu[i]) / TICK / span for i in range(3)]
        rss = sum(resident_kb(p) for p in pids_of("Sentova.exe", self.prefix)) / 1024
        row = (now - self.t0, (logged - self.logged) / span, sent, logged, sent - logged, rss, cores)
        print(f"  {row[0]:5.0f} | {row[1]:8.0f} | {sent:7d} | {logged:7d} | {sent - logged:7d} | {rss:10.1f} | "
              f"{cores[0]:.2f} + {cores[1]:.2f} + {cores[2]:.2f} | {load()}", flush=True)
        self.t, self.logged, self.cpu = now, logged, cpu


def lines_of(path):
    try:
        with open(path, "rb") as f:
            return f.read().split(b"\r\n")[:-1]
    except OSError:
        return []


def start_sentova(bin_folder, prefix, name):
    """Sentova from the build's bin folder in a program folder of its own beside the prefix, receiving from
    the start on a free port: the work folder, the program folder, the port, the environment and the process."""
    work = tempfile.mkdtemp(prefix=f"sentova-{name}-", dir=os.path.dirname(prefix))
    folder = os.path.join(work, f"Sentova {name}")
    port = free_udp_port()
    benchkit.sentova_program(bin_folder, folder, port)
    env = dict(os.environ, WINEDEBUG="-all")
    sentova = benchkit.start([WINE, os.path.join(folder, "Sentova.exe")], SENTOVA_S, cwd=folder, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return work, folder, port, env, sentova


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, help="the build's bin folder with Sentova.exe")
    ap.add_argument("--probe", required=True)
    ap.add_argument("--recsim", required=True)
    ap.add_argument("--idle-seconds", type=float, default=10)
    ap.add_argument("--seconds", type=int, default=10, help="how long the flood lasts")
    ap.add_argument("--tray", action="store_true", help="the flood reaches Sentova in the tray, its window hidden")
    args = ap.parse_args()
    rounds = max(1, args.seconds)
    prefix = os.environ["WINEPREFIX"]
    work, folder, port, env, sentova = start_sentova(args.bin, prefix, "bench")
    sim = None
    try:
        probe = [WINE, args.probe]
        first = benchkit.run(probe + ["answer", "100"], ASK_S, env=env, stderr="file")
        if first.returncode != 0:
            print(f"Sentova's probe: {(first.stdout + first.stderr).strip() or 'nothing said'} "
                  f"(exit {first.returncode}, load {load()})", flush=True)
            return 1
        print(f"Sentova from {args.bin} (cores: Sentova + its wineserver over {args.idle_seconds:g} s), "
              f"load average {load()} on {os.cpu_count()} cores")
        time.sleep(3)  # start-up work of wine's own services settles
        idle("idle in the tray, before any report", args.idle_seconds, prefix)
        if not args.tray:
            benchkit.run(probe + ["show"], ASK_S, env=env, check=True, stdout=subprocess.DEVNULL)
            time.sleep(2)
            idle("idle with the window shown, before any report", args.idle_seconds, prefix)

        sim = Recsim(args.recsim, ["--port", "0"], rounds + 600)
        to = f" to=127.0.0.1:{port} from=127.0.1.1 spread={RECORDERS} count={RECORDERS} rate=1000"
        answering = benchkit.start(probe + ["answer", str(rounds * 1000 + 14000)], rounds + 14 + ASK_S, env=env)
        logdir = os.path.join(folder, "Sentova")
        t0 = time.monotonic()
        c0 = [sum(cpu_ticks(p) for p in pids_of("Sentova.exe", prefix))]
        # A round is one second of the flood: an input change and a run-log report from every recorder. Two
        # rounds wait in the simulator at most, so that the rate stays 1000 a second however long it lasts.
        sampler = Sampler(sim, logdir, prefix) if rounds > ROUNDS else None
        pending, last = [], None
        for r in range(rounds):
            sim.ask(f"alarm inputs n=1 mask={1 - r % 2}{to}")
            last = sim.ask(f"alarm log time=2026-02-03T04:05:06{to} text=round {r} {{n}}")
            pending.append(last)
            while len(pending) > 2:
                if sim.done(pending[0]):
                    pending.pop(0)
                else:
                    time.sleep(0.05)
                if sampler and time.monotonic() - sampler.t >= 10:
                    sampler.sample()
        while not sim.done(last):
            time.sleep(0.05)
        sent_for = time.monotonic() - t0
        if sampler:
            sampler.sample()
        # Everything logged, in order per recorder?
        deadline = time.monotonic() + 60
        while True:
            logged, in_order = 0, 0
            for k in range(RECORDERS):
                ext = lines_of(os.path.join(logdir, f"ExternalAlarm@{source(k)}.log"))
                run = lines_of(os.path.join(logdir, f"RunTimeInfo@{source(k)}.log"))
                logged += len(ext) + len(run)
                want = [f"round {r} {k}".encode() for r in range(rounds)]
                got = [l.rsplit(b"\t", 1)[-1] for l in run]
                flips = [l.rsplit(b"\t", 1)[-1].split(b" ", 1)[0] for l in ext]
                in_order += got == want and len(ext) == rounds and flips == [b"1"] * rounds
            if logged >= RECORDERS * rounds * 2 or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        logged_after = time.monotonic() - t0 - sent_for
        benchkit.figure("reports logged", logged, "reports", "at least", RECORDERS * rounds * 2, "{}",
                        f" of {RECORDERS * rounds * 2} sent in {sent_for:.1f} s")
        benchkit.figure("recorders with every report in order", in_order, "recorders", "at least", RECORDERS, "{}")
        # At once: within one look of the loop above (0.2 s).
        benchkit.figure("last report logged after the flood ended", max(0.0, logged_after), "s", "at most", 0.2)

        news = sim.ask(f"alarm disk used=1 capacity=1 to=127.0.0.1:{port} from=127.0.10.1 spread=600 count=600")
        after = os.path.join(logdir, "RunTimeInfo@127.0.0.1.log")
        report = sim.ask(f"alarm log to=127.0.0.1:{port} text=after the newcomers")
        while not sim.done(report):
            time.sleep(0.001)
        sent = time.monotonic()
        while not lines_of(after) and time.monotonic() - sent < 60:
            time.sleep(0.005)
        benchkit.figure("600 new senders then one report: logged after it was sent", time.monotonic() - sent, "s",
                        "under", 1, "{:.3f}")
        answering.wait()
        out = answering.output().split()
        # "answers N median M p99 P slowest S"
        fig = dict(zip(out[0::2], out[1::2]))
        slowest = float(fig["slowest"]) if "slowest" in fig else None
        benchkit.figure("window answers during the flood, slowest", slowest, "ms", "at most", 200, "{:.1f}",
                        f" (median {fig.get('median')} ms, p99 {fig.get('p99')} ms of {fig.get('answers')})")
        c1 = sum(cpu_ticks(p) for p in pids_of("Sentova.exe", prefix))
        benchkit.info("Sentova's processor time per report",
                      f"{(c1 - c0[0]) / TICK * 1000 / (RECORDERS * rounds * 2 + 601):.2f} ms")
        # Idle again once the reports have come: its views hold them now.
        time.sleep(3)
        idle("idle in the tray, after the reports" if args.tray else "idle with the window shown, after the reports",
             args.idle_seconds, prefix)
    finally:
        if sim:
            sim.stop()
        sentova.kill()
        sentova.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 3 if benchkit.missed() else 0


if __name__ == "__main__":
    sys.exit(main())

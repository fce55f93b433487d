#!/usr/bin/env python3
"""The alarm centre benchmark (scripts/bench-sentova.sh): Sentova's processor
time idle in the tray and with its window shown, then 500 recorders sending
1000 reports a second for 10 s (half of them input changes; --seconds for a
longer flood, sampled every 10 s), then 600 new senders and one report. Runs
inside scripts/wine-env.sh (its own wine state); the recorders are the native
simulator's alarm sender."""
import argparse
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

WINE = "/usr/lib/wine/wine64"
TICK = os.sysconf("SC_CLK_TCK")
RECORDERS, ROUNDS = 500, 10


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def resident_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for row in f:
                if row.startswith("VmRSS:"):
                    return int(row.split()[1])
    except OSError:
        pass
    return 0


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return 0


def environ_has(pid, entry):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return entry.encode() in f.read().split(b"\0")
    except OSError:
        return False


def pids_of(word, prefix):
    found = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/cmdline", "rb") as f:
                cmd = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if word in cmd and environ_has(d, "WINEPREFIX=" + prefix):
            found.append(int(d))
    return found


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


class Recsim:
    """The native simulator as the recorders' alarm sender, asked through its control port."""

    def __init__(self, path, exit_after=900):
        self.proc = subprocess.Popen([path, "--port", "0", "--control", "0", "--exit-after", str(exit_after)],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.proc.stdout.readline()
        self.control = int(line.split("control=")[1].split()[0])

    def ask(self, line):
        with socket.create_connection(("127.0.0.1", self.control), timeout=60) as s:
            s.sendall((line + "\n").encode())
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
        return answer.decode(errors="replace").strip()

    def count(self, tokens):
        r = self.ask("count " + tokens)
        return int(r[3:]) if r.startswith("ok ") else -1

    def done(self, reply):
        ident = reply.split("id=")[1].split()[0]
        r = self.ask(f"count alarm-done id={ident}")
        return r.startswith("ok ") and int(r[3:]) > 0

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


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


def source(k):
    n = 1 + k
    return f"127.0.{1 + n // 256}.{n % 256}"


def free_udp_port():
    """A free UDP port in the range Sentova takes from its settings (1024..9999)."""
    first = os.getpid() % 8976
    for k in range(8976):
        port = 1024 + (first + k) % 8976
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            s.bind(("", port))
            return port
        except OSError:
            continue
        finally:
            s.close()
    raise SystemExit("no free UDP port from 1024 to 9999")


def start_sentova(bin_folder, prefix, name):
    """Sentova from the build's bin folder in a program folder of its own beside the prefix, receiving from
    the start on a free port: the work folder, the program folder, the port, the environment and the process."""
    work = tempfile.mkdtemp(prefix=f"sentova-{name}-", dir=os.path.dirname(prefix))
    folder = os.path.join(work, f"Sentova {name}")
    os.makedirs(os.path.join(folder, "Sentova"))
    os.makedirs(os.path.join(folder, "Languages"))
    for f in ("Sentova.exe", "language.dll", "Alarm.wav"):
        shutil.copy(os.path.join(bin_folder, f), folder)
    for f in glob.glob(os.path.join(bin_folder, "Languages", "*.lng")):
        shutil.copy(f, os.path.join(folder, "Languages"))
    port = free_udp_port()
    with open(os.path.join(folder, "Sentova", "settings.xml"), "w", newline="\n") as f:
        f.write(f'<?xml version="1.0" encoding="utf-8"?>\n<settings>\n\t<UDPPort>{port}</UDPPort>\n'
                "\t<ScrollCounts>5</ScrollCounts>\n\t<StartWhenRun>1</StartWhenRun>\n</settings>\n")
    env = dict(os.environ, WINEDEBUG="-all")
    sentova = subprocess.Popen([WINE, os.path.join(folder, "Sentova.exe")], cwd=folder, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return work, folder, port, env, sentova


def line(what, value, ref):
    print(f"  {what}: {value} (target {ref})", flush=True)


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
        subprocess.run(probe + ["answer", "100"], env=env, check=True, stdout=subprocess.DEVNULL)
        print(f"Sentova from {args.bin} (cores: Sentova + its wineserver over {args.idle_seconds:g} s), "
              f"load average {load()} on {os.cpu_count()} cores")
        time.sleep(3)  # start-up work of wine's own services settles
        s, w = measure(args.idle_seconds, prefix)
        line("idle in the tray", f"{s + w:.3f} cores (Sentova {s:.3f}, wineserver {w:.3f})", "under 0.02")
        if not args.tray:
            subprocess.run(probe + ["show"], env=env, check=True, stdout=subprocess.DEVNULL)
            time.sleep(2)
            s, w = measure(args.idle_seconds, prefix)
            line("idle with the window shown", f"{s + w:.3f} cores (Sentova {s:.3f}, wineserver {w:.3f})",
                 "under 0.02")

        sim = Recsim(args.recsim, rounds + 600)
        to = f" to=127.0.0.1:{port} from=127.0.1.1 spread={RECORDERS} count={RECORDERS} rate=1000"
        answering = subprocess.Popen(probe + ["answer", str(rounds * 1000 + 14000)], env=env,
                                     stdout=subprocess.PIPE, text=True)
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
        line("reports logged", f"{logged} of {RECORDERS * rounds * 2} sent in {sent_for:.1f} s", "all")
        line("recorders with every report in order", f"{in_order} of {RECORDERS}", f"{RECORDERS}")
        line("last report logged after the flood ended", f"{max(0.0, logged_after):.2f} s", "at once")

        news = sim.ask(f"alarm disk used=1 capacity=1 to=127.0.0.1:{port} from=127.0.10.1 spread=600 count=600")
        after = os.path.join(logdir, "RunTimeInfo@127.0.0.1.log")
        report = sim.ask(f"alarm log to=127.0.0.1:{port} text=after the newcomers")
        while not sim.done(report):
            time.sleep(0.001)
        sent = time.monotonic()
        while not lines_of(after) and time.monotonic() - sent < 60:
            time.sleep(0.005)
        line("600 new senders then one report: logged after it was sent", f"{time.monotonic() - sent:.3f} s",
             "under 1 s")
        out = answering.communicate()[0].split()
        # "answers N median M p99 P slowest S"
        fig = dict(zip(out[0::2], out[1::2]))
        line("window answers during the flood", f"median {fig.get('median')} ms, p99 {fig.get('p99')} ms, "
             f"slowest {fig.get('slowest')} ms of {fig.get('answers')}", "within 200 ms")
        c1 = sum(cpu_ticks(p) for p in pids_of("Sentova.exe", prefix))
        line("Sentova's processor time per report", f"{(c1 - c0[0]) / TICK * 1000 / (RECORDERS * rounds * 2 + 601):.2f} ms",
             "-")
    finally:
        if sim:
            sim.stop()
        sentova.kill()
        sentova.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The soak (scripts/soak.sh): the suite's programs side by side for MINUTES
in one wine state, sampled every 10 s, with what went in counted against what
came out at the end. Runs inside scripts/wine-env.sh (a wine state and display
of its own).

Side by side:
  korvex     tests/korvex/soakdriver.cpp (korvex_soakdriver.exe): nine live
             windows over TCP, UDP and multicast from three simulated
             recorders, each stream cut every 10 s, reconnecting on; an
             administrator session with the status panel, run-log reports
             and an input alarm with its linked recording once a minute.
  sentova    Sentova in the tray, 500 recorders of the simulator's alarm
             sender at 1000 reports a second: each second an input change
             and a run-log report from every recorder.
  convert    the converter's conversion (convertbench.exe, the call Vidrune
             makes) over a batch of three stream files, again and again;
             each AVI file is checked with ffprobe.
  player     Brenvik, the engine Brenviker plays through, playing one file
             at normal speed in a window (liveprobe brenvik), again and again.
Sampled: tools/bench/soakprobe.cpp (each program's own counters and whether
its windows answer within 200 ms).
"""
import argparse
import os
import socket
import subprocess
import sys
import threading
import time

import benchkit
from benchkit import WINE, Recsim, alarm_source as source, free_udp_port, host_sample, prefix_processes

RECORDERS = 500
# Rows each of Sentova's views keeps (AlarmReceiver::kViewRows); a round
# gives each recorder's views one row each, so they are full after as many
# rounds, and Sentova's memory grows until then by design.
VIEW_ROWS = 1000
PROGRAMS = ["Korvex.exe", "Sentova.exe", "convertbench.exe", "liveprobe.exe"]
# The main window whose answers are timed, where the program has one.
MAIN_WINDOWS = {"Korvex.exe": "TMainForm", "Sentova.exe": "TFmMain"}
# The product's programs that run the whole time: their growth and answers
# are judged (the probes wait on their input between marks, unanswering).
LONG_LIVED = ["Korvex.exe", "Sentova.exe", "wineserver"]
# From the process's own counters (soakprobe), then from the host's view of
# the same process (/proc): wine keeps its kernel objects in wineserver, so
# the host's open files of each process and wineserver's memory are where a
# leak of handles shows under wine.
FIGURES = [("ws_kb", "working set, KB", True), ("handles", "kernel handles", True), ("gdi", "GDI objects", True),
           ("user", "USER objects", True), ("windows", "windows (USER objects under wine)", True),
           ("threads", "threads", False), ("rss_kb", "host: resident, KB", True),
           ("fds", "host: open files", True)]
GROWTH_LIMIT = 0.10


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def crlf_lines(path):
    try:
        with open(path, "rb") as f:
            return f.read().count(b"\r\n")
    except OSError:
        return 0


def udp_drops(port):
    """The datagrams the system dropped, their socket's queue full, before the
    program bound to UDP `port` read them (this network's /proc/net/udp)."""
    drops = 0
    with open("/proc/net/udp") as f:
        next(f)
        for row in f:
            fields = row.split()
            if len(fields) > 2 and int(fields[1].split(":")[1], 16) == port:
                drops += int(fields[-1])
    return drops


def line(what, value, ref):
    print(f"  {what}: {value} (target {ref})", flush=True)


class HostSampler:
    """Every 10 s, each program's and wineserver's memory and open files as the host sees them."""

    def __init__(self, prefix):
        self.prefix, self.rows, self.stop, self.t0 = prefix, [], threading.Event(), time.monotonic()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.wait(10):
            t = time.monotonic() - self.t0
            for pid, comm in prefix_processes(self.prefix).items():
                name = next((p for p in PROGRAMS if p[:15] == comm), "wineserver" if comm.startswith("wineserver")
                            else None)
                sample = host_sample(pid) if name else None
                if sample:
                    self.rows.append(dict(sample, t=f"{t:.1f}", name=name, host_pid=str(pid)))


class Sentova:
    """Sentova from a program folder of the soak's, fed by the alarm sender."""

    def __init__(self, bin_dir, recsim, work, seconds):
        self.folder = os.path.join(work, "Sentova soak")
        self.port = free_udp_port()
        benchkit.sentova_program(bin_dir, self.folder, self.port)
        self.proc = benchkit.start([WINE, os.path.join(self.folder, "Sentova.exe")], seconds + 3600, cwd=self.folder,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Listening once its port is taken.
        deadline = time.monotonic() + 120
        while True:
            probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            try:
                probe.bind(("127.0.0.1", self.port))
            except OSError:
                break
            finally:
                probe.close()
            if time.monotonic() > deadline:
                raise RuntimeError("Sentova does not listen on its port")
            time.sleep(0.2)
        self.sim = Recsim(recsim, ["--port", "0"], seconds + 600)
        self.rounds = 0
        # When the round that filled the views was sent (the host's clock), None before.
        self.full_at = None
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.feed, daemon=True)

    def feed(self):
        to = f" to=127.0.0.1:{self.port} from=127.0.1.1 spread={RECORDERS} count={RECORDERS} rate=1000"
        pending = []
        while not self.stop.is_set():
            r = self.rounds
            mark = self.sim.ask("mark")[3:]
            self.sim.ask(f"alarm inputs n=1 mask={1 - r % 2}{to}")
            reply = self.sim.ask(f"alarm log{to} text=soak {r} {{n}}")
            pending.append((reply.split("id=")[1].split()[0], mark, r))
            self.rounds += 1
            # Two rounds queued at most, so that the rate stays 1000 a second.
            while len(pending) > 2 and not self.stop.is_set():
                ident, since, which = pending[0]
                if self.sim.ask(f"wait alarm-done id={ident} from={since} timeout=1000").startswith("ok "):
                    pending.pop(0)
                    if which == VIEW_ROWS - 1:
                        self.full_at = time.monotonic()

    def finish(self):
        """(sent, logged, failed to send, dropped by the system before Sentova
        read them) once the sender has sent everything queued."""
        self.stop.set()
        self.thread.join()
        deadline = time.monotonic() + 120
        while self.sim.count("alarm-done") < 2 * self.rounds and time.monotonic() < deadline:
            time.sleep(0.2)
        sent = self.sim.count("alarm kind=inputs") + self.sim.count("alarm kind=log")
        failed = self.sim.count("alarm result=failed")
        # A datagram that never reached Sentova cannot be in its logs: the
        # system counts those it dropped while the machine left Sentova no
        # time to read.
        dropped = udp_drops(self.port)
        logdir = os.path.join(self.folder, "Sentova")
        deadline, logged = time.monotonic() + 120, 0
        while time.monotonic() < deadline:
            logged = sum(crlf_lines(os.path.join(logdir, f"ExternalAlarm@{source(k)}.log")) +
                         crlf_lines(os.path.join(logdir, f"RunTimeInfo@{source(k)}.log")) for k in range(RECORDERS))
            if logged >= sent - dropped:
                break
            time.sleep(1)
        return sent, logged, failed, dropped

    def close(self):
        self.sim.stop()
        self.proc.kill()
        self.proc.wait()


class Loop:
    """Runs `step` again and again on a thread of its own until stopped."""

    def __init__(self, step):
        self.step, self.stop, self.done, self.bad = step, threading.Event(), 0, []
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.is_set():
            error = self.step()
            if error:
                self.bad.append(error)
            else:
                self.done += 1

    def finish(self):
        self.stop.set()
        self.thread.join(timeout=600)


def words(r):
    """What a finished program said, less wine's fixme lines and the host
    loader's complaint (seen now and then while many wine processes start and
    end together)."""
    return [x for x in (r.stdout + r.stderr).splitlines()
            if x.strip() and "fixme:" not in x and "Inconsistency detected by ld.so" not in x]


def ended(r, seconds):
    """How a program ended: its exit code, how soon, and what it said (a wine
    start that failed ends at once without a word)."""
    said = " | ".join(x for x in (r.stdout + r.stderr).splitlines() if x.strip() and "fixme:" not in x)
    return f"exit {r.returncode} after {seconds:.1f} s: {said[-300:] or 'nothing said'}"


def never_ran(r, seconds):
    """A wine start that never reached the program: it failed within 3 s and
    said nothing of its own (scripts/wine-run.sh starts a test program once
    more for the same)."""
    return r.returncode != 0 and seconds < 3 and not words(r)


def convert_step(bin_dir, sources, out_dir, restarts):
    def step():
        for i, src in enumerate(sources):
            avi = os.path.join(out_dir, f"out{i}.avi")
            for attempt in (1, 2):
                if os.path.exists(avi):
                    os.remove(avi)
                started = time.monotonic()
                r = benchkit.run([WINE, os.path.join(bin_dir, "convertbench.exe"), win(src), win(avi), "1"], 600,
                                 stderr="file")
                took = time.monotonic() - started
                if attempt == 2 or not never_ran(r, took):
                    break
                # Started once more, and counted.
                restarts.append(f"{os.path.basename(src)}: {ended(r, took)}")
            if r.returncode != 0:
                return f"conversion of {os.path.basename(src)} failed: {ended(r, took)}"
            probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                    "-show_entries", "stream=codec_name,nb_read_frames", "-of", "csv=p=0", avi],
                                   capture_output=True, text=True, timeout=300)
            fields = probe.stdout.strip().split(",")
            if probe.returncode != 0 or probe.stderr.strip() or len(fields) < 2 or int(fields[1] or 0) == 0:
                return f"ffprobe: {os.path.basename(src)}: {probe.stderr.strip()[:200] or probe.stdout.strip()}"
        return None
    return step


def player_step(bin_dir, stream, seconds, playing):
    """One playback; `playing` holds the player while it plays, so that the end of the soak can stop it."""
    def step():
        p = benchkit.start([WINE, os.path.join(bin_dir, "liveprobe.exe"), "brenvik", win(stream), "1",
                            str(seconds)], seconds + 300, stdin=subprocess.PIPE, text=True)
        playing[:] = [p]
        marks = 0
        for text in p.lines():
            if text.startswith("mark "):
                marks += 1
                p.stdin.write("go\n")
                p.stdin.flush()
        p.wait()
        playing.clear()
        if p.returncode == -15:
            return None  # stopped at the end of the soak
        return None if p.returncode == 0 and marks == 2 else f"playback ended {p.returncode} after {marks} marks"
    return step


def read_samples(text):
    rows = []
    for ln in text.splitlines():
        parts = ln.split()
        if parts[:1] != ["sample"]:
            continue
        kv = dict(p.split("=", 1) for p in parts[1:] if "=" in p)
        rows.append(kv)
    return rows


def quarter_means(rows, key, seconds, since=0.0):
    """Means of the four quarters of the span from `since` to `seconds`."""
    q = [[] for _ in range(4)]
    for r in rows:
        if key not in r or float(r["t"]) < since:
            continue
        i = min(3, int((float(r["t"]) - since) / ((seconds - since) / 4)))
        try:
            q[i].append(float(r[key]))
        except ValueError:
            pass
    return [sum(v) / len(v) if v else None for v in q]


def cpu_by_quarter(rows, seconds):
    """Cores used in each quarter, from the host's count of each process's processor time."""
    q = [0.0] * 4
    last = {}
    for r in rows:
        if "host_cpu_ms" not in r:
            continue
        pid, t, ms = r["host_pid"], float(r["t"]), float(r["host_cpu_ms"])
        if pid in last:
            i = min(3, int(t / (seconds / 4)))
            q[i] += ms - last[pid]
        last[pid] = ms
    return [v / 1000 / (seconds / 4) for v in q]


def step_at(steps, origin, t):
    """Which step of Korvex's part the sampler's moment t fell in. The sampler's
    clock starts a little after `origin`, while wine starts it: the steps
    begun up to 2 s after t are counted as well."""
    began = [(at - origin, what) for at, what in steps if at - origin <= t + 2]
    if not began:
        return "; before Korvex's first step"
    at, what = began[-1]
    return f"; Korvex's part was at its step '{what}', begun at {at:.1f} s"


def fmt(v):
    return "-" if v is None else (f"{v:.0f}" if v >= 100 else f"{v:.1f}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, default=60)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--native", required=True)
    ap.add_argument("--work", required=True)
    a = ap.parse_args()
    seconds = int(a.minutes * 60)
    env = dict(os.environ, WINEDEBUG="-all", KX_SOAK_SECONDS=str(seconds))
    os.environ["WINEDEBUG"] = "-all"
    work = a.work
    failures = []

    # The files the converter and the player take: the stream tool's test picture.
    tool = os.path.join(a.native, "streamtool")
    sources = []
    for hour in (12, 13, 14):
        # D1 with sound, rate code 0: the names the recorder gives its files.
        path = os.path.join(work, f"20260101-{hour}0000-01001001.mp4")
        benchkit.run([tool, "--seconds", "60", "--size", "d1", "--key-interval", "25", path], 600, check=True,
                     stdout=subprocess.DEVNULL)
        sources.append(path)
    # Long enough that the player's new window, which takes the focus, comes
    # seldom: the Korvex part's date picker needs it while it searches.
    play = os.path.join(work, "play.mp4")
    benchkit.run([tool, "--seconds", "600", "--size", "cif", play], 600, check=True, stdout=subprocess.DEVNULL)
    out_dir = os.path.join(work, "avi")
    os.makedirs(out_dir)

    print(f"soak: {a.minutes:g} minutes, sampled every 10 s", flush=True)
    korvex = benchkit.start([WINE, os.path.join(a.bin, "korvex_soakdriver.exe"), "--gtest_brief=1"], seconds + 1200,
                            env=env, stderr=subprocess.STDOUT)
    korvex_lines, context = [], [0]
    # When each step of Korvex's part began (the host's clock), to say which
    # step a late answer of its window fell in.
    korvex_steps = []

    def read_korvex():
        for text in korvex.lines():
            text = text.rstrip("\r\n")
            korvex_lines.append(text)
            if text.startswith("soak korvex-step "):
                korvex_steps.append((time.monotonic(), text.split()[2]))
            elif text.startswith("soak korvex") or "Failure" in text or "FAILED" in text:
                print("  " + text, flush=True)
                context[0] = 6 if "Failure" in text else 0
            elif context[0] > 0:
                context[0] -= 1
                print("    " + text, flush=True)
    reader = threading.Thread(target=read_korvex, daemon=True)
    reader.start()
    deadline = time.monotonic() + 300
    while not any("started windows=9" in x for x in korvex_lines):
        if korvex.poll() is not None or time.monotonic() > deadline:
            reader.join(timeout=5)
            print("\n".join(korvex_lines[-40:]))
            print("soak: Korvex's part did not start", flush=True)
            return 1
        time.sleep(0.5)

    prefix = os.environ["WINEPREFIX"]
    host = HostSampler(prefix)
    sentova = Sentova(a.bin, os.path.join(a.native, "recsim"), work, seconds)
    specs = [p + ("=" + MAIN_WINDOWS[p] if p in MAIN_WINDOWS else "") for p in PROGRAMS]
    sampled_from = time.monotonic()
    sampler = benchkit.start([WINE, os.path.join(a.bin, "soakprobe.exe"), "10", str(seconds)] + specs,
                             seconds + 1200, stdin=subprocess.PIPE, text=True)
    sentova.thread.start()
    restarts = []
    convert = Loop(convert_step(a.bin, sources, out_dir, restarts))
    playing = []
    player = Loop(player_step(a.bin, play, 600, playing))
    samples_text = []
    sampled = threading.Thread(target=lambda: (sampler.wait(), samples_text.append(sampler.output())), daemon=True)
    sampled.start()
    try:
        korvex.wait(timeout=seconds + 900)
    except subprocess.TimeoutExpired:
        failures.append("Korvex's part did not end")
        korvex.kill()
    reader.join(timeout=10)
    sent, logged, send_failed, dropped = sentova.finish()
    convert.finish()
    player.stop.set()
    for p in list(playing):
        p.terminate()
    player.finish()
    try:
        sampler.stdin.write("\n")
        sampler.stdin.flush()
    except BrokenPipeError:
        pass  # it ended on its own
    sampled.join(timeout=60)
    sentova.close()
    host.stop.set()
    host.thread.join()
    rows = read_samples(samples_text[0] if samples_text else "") + host.rows

    print("\nwhat went in and what came out:")
    kv = {}
    for text in korvex_lines:
        if text.startswith("soak korvex "):
            for p in text.split()[2:]:
                if "=" in p:
                    k, v = p.split("=", 1)
                    kv.setdefault(k, []).append(v)
    hangs = [x for x in korvex_lines if x.startswith("soak korvex-hang")]
    for text in korvex_lines:
        if not text.startswith("soak korvex transport="):
            continue
        # One line per recorder: its own words, not the run's other lines'.
        own = dict(p.split("=", 1) for p in text.split()[2:] if "=" in p)
        t, w = own["transport"], own["windows"]
        # Each window started once before its cuts; a cut of the last seconds
        # may still be reconnecting at the end.
        cuts, reconnects = int(own["cuts"]), int(own["starts"]) - int(w)
        line(f"Korvex {t}: reconnects after cuts", f"{reconnects} after {cuts} cuts", "one per cut")
        if reconnects < cuts - int(w):
            failures.append(f"{t}: {cuts - reconnects} cuts not reconnected")
    rs, rsh = int(kv.get("reports_sent", ["0"])[-1]), int(kv.get("reports_shown", ["0"])[-1])
    line("Korvex: run-log reports shown in the status panel", f"{rsh} of {rs}", "all")
    als, alr = int(kv.get("alarms_sent", ["0"])[-1]), int(kv.get("alarm_recordings", ["0"])[-1])
    alf = int(kv.get("alarm_files", ["0"])[-1])
    line("Korvex: input alarms that made their linked recording", f"{alr} of {als} ({alf} with a key picture in"
         f" their files)", "all")
    line("Korvex: alarm recordings told in the local log as empty (removed) or cut short",
         f"{kv.get('alarm_empty_told', ['0'])[-1]} empty, {kv.get('alarm_cut_told', ['0'])[-1]} cut short",
         "each told")
    dl, dls = int(kv.get("downloads", ["0"])[-1]), int(kv.get("downloads_same", ["0"])[-1])
    line("Korvex: recordings downloaded, the same bytes as the recorder's", f"{dls} of {dl}", "all")
    empty = int(kv.get("empty_searches", ["0"])[-1])
    line("Korvex: searches of the network-backup dialog that listed nothing", f"{empty}", "0")
    if dl == 0 or dls < dl:
        failures.append(f"Korvex: {dl - dls} of {dl} downloads differ from the recorder's files")
    if empty:
        failures.append(f"Korvex: {empty} searches listed nothing")
    line("Sentova: reports logged", f"{logged} of {sent} sent ({send_failed} not sent)", "all that reached it")
    line("Sentova: reports the system dropped before Sentova read them", f"{dropped}", "told")
    line("conversions completed and checked by ffprobe", f"{convert.done * len(sources)}"
         f" ({len(convert.bad)} failed{': ' + convert.bad[0] if convert.bad else ''})", "none failed")
    line("conversions whose wine start never reached the converter, started once more", f"{len(restarts)}"
         f"{': ' + restarts[0] if restarts else ''}", "told")
    line("file playbacks completed", f"{player.done} ({len(player.bad)} failed"
         f"{': ' + player.bad[0] if player.bad else ''})", "none failed")
    # The table gives each loop's first failure; the next ones follow it.
    for error in convert.bad[1:10] + player.bad[1:10]:
        print(f"    and: {error}")
    if korvex.returncode != 0:
        failures.append(f"Korvex's part failed (exit {korvex.returncode})")
    if hangs:
        failures.append(f"Korvex: {len(hangs)} parts stopped")
    if rsh < rs or als == 0 or alr < als or alf < als:
        failures.append("Korvex lost reports or alarms")
    if logged < sent - dropped or send_failed:
        failures.append(f"Sentova lost {sent - dropped - logged} reports that reached it")
    if convert.bad or player.bad:
        failures.append("a conversion or a playback failed")

    print("\nsamples (mean of the first | second | third | last quarter; growth second to last quarter):")
    full_t = None if sentova.full_at is None else sentova.full_at - sampled_from
    for prog in PROGRAMS + ["wineserver"]:
        mine = [r for r in rows if r.get("name", "").lower() == prog.lower()]
        if not mine:
            print(f"  {prog}: no samples")
            if prog in LONG_LIVED:
                failures.append(f"{prog}: no samples")
            continue
        pids = sorted({r["pid"] for r in mine if "pid" in r})
        print(f"  {prog} ({len(mine)} samples, {len(pids)} process{'es' if len(pids) > 1 else ''}):")
        since, judge = 0.0, True
        if prog == "Sentova.exe":
            # Its views grow by design until they are full: growth is judged from then on.
            if full_t is None:
                judge = False
                print(f"    its views (each keeps its newest {VIEW_ROWS} rows, one row a round) were not full by the "
                      f"end ({sentova.rounds} rounds): its growth is shown, not judged")
            elif seconds - full_t < 120:
                judge = False
                print(f"    its views were full {full_t:.0f} s in (round {VIEW_ROWS}), too near the end to judge its "
                      f"growth: shown, not judged")
            else:
                since = full_t
                print(f"    its views were full {full_t:.0f} s in (round {VIEW_ROWS}); its quarters and growth below are "
                      f"of the {seconds - full_t:.0f} s from then on")
        for key, what, judged in FIGURES:
            q = quarter_means(mine, key, seconds, since)
            if all(v is None for v in q):
                continue
            growth = (q[3] - q[1]) / q[1] if q[1] and q[3] is not None else None
            g = "-" if growth is None else f"{growth * 100:+.1f}%"
            print(f"    {what}: {' | '.join(fmt(v) for v in q)}; {g}")
            if prog in LONG_LIVED and judge and judged and growth is not None and growth > GROWTH_LIMIT:
                failures.append(f"{prog}: {what} grew {growth * 100:.1f}% from the second to the last quarter")
        cpu = cpu_by_quarter(mine, seconds)
        print(f"    processor, cores: {' | '.join(f'{c:.2f}' for c in cpu)}")
        if not any("answer_ms" in r for r in mine):
            continue
        mine = [r for r in mine if "answer_ms" in r]
        answers = [r["answer_ms"] for r in mine]
        timed = [float(x) for x in answers if x not in ("-", "timeout", "void")]
        late = answers.count("timeout")
        void_samples = answers.count("void")
        voids = sum(int(r.get("voids", "0")) for r in mine)
        bound = max([int(r.get("bound_ms", "200")) for r in mine] or [200])
        # A look at which the prober's own idle window was late too is void
        # (the machine stalled both) and taken again (soakprobe.cpp).
        print(f"    window answers: slowest {max(timed) if timed else 0:.1f} ms, {late} of {len(answers)} past 200 ms"
              f" (stretched with the load up to {bound} ms); {voids} looks void and taken again,"
              f" {void_samples} samples void throughout")
        opens = [r for r in mine if int(r.get("opens", "0")) > 0]
        if opens:
            # Late while the Korvex part opened the network-backup dialog or
            # the folder chooser, which are built on the thread of the main
            # window: taken again once open (soakprobe.cpp).
            at = ", ".join("%.0f s" % float(r["t"]) for r in opens)
            print(f"    late looks taken again after the Korvex part's opening of a window on Korvex's thread:"
                  f" {sum(int(r['opens']) for r in opens)}, at {at}")
        for r in mine:
            if r["answer_ms"] == "timeout":
                t = float(r["t"])
                print(f"      no answer at {t:.0f} s: {r.get('slowest', '-')}, the late look took"
                      f" {r.get('late_ms', '?')} ms of {r.get('allowed_ms', '?')} allowed"
                      f"{step_at(korvex_steps, sampled_from, t) if prog == 'Korvex.exe' else ''}")
        if late and prog in LONG_LIVED:
            failures.append(f"{prog}: {late} samples without an answer within 200 ms")
        if prog in LONG_LIVED and len(set(r["pid"] for r in mine)) > 1:
            failures.append(f"{prog}: ran as {len(pids)} processes (it ended and was started again)")

    with open("/proc/loadavg") as f:
        print(f"\nload average: {f.read().split()[:3]} on {os.cpu_count()} cores")
    if failures:
        print("soak: FAILED")
        for f in failures:
            print("  " + f)
        return 1
    print("soak: passed")
    return 0


def stop_leftovers():
    """The simulators the Korvex part started are the host's, not wine's: a
    part that failed may have left them running."""
    for pid, comm in prefix_processes(os.environ.get("WINEPREFIX", "")).items():
        if comm == "recsim":
            try:
                os.kill(pid, 15)
            except OSError:
                pass


if __name__ == "__main__":
    try:
        sys.exit(main())
    finally:
        stop_leftovers()

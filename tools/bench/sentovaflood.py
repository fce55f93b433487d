#!/usr/bin/env python3
"""The alarm centre's flood benchmark (scripts/bench-sentova.sh --flood): 3000 addresses
(127.1.0.1 on, the fourth octet carrying into the third) send input alarms (0x1079, mask 1) to
Sentova with its information window shown, at each rate asked, with no host book and with a book
of 20,000 hosts; after --before seconds one recorder never heard before (127.200.0.1) sends one
input alarm. Measured: when its alarm is logged and when its row is listed, after it was sent, and
the datagrams the system dropped at Sentova's socket (the drops column of /proc/net/udp, in this
network namespace) of those sent. Runs inside scripts/wine-env.sh (its own wine state); the
senders are the native simulator's alarm sender (sockets bound to 127.x.y.z on loopback)."""
import argparse
import os
import shutil
import subprocess
import sys
import time

import benchkit
from benchkit import WINE, Recsim, loads as load
from sentovabench import start_sentova

SOURCES = 3000
REAL = "127.200.0.1"


def flood_address(k):
    n = 1 + k
    return f"127.1.{n // 256}.{n % 256}"


def udp_drops(port):
    """Drops counted at the UDP sockets bound to the port, from the system's socket table."""
    drops = 0
    with open("/proc/net/udp") as f:
        next(f)
        for line in f:
            fields = line.split()
            if int(fields[1].split(":")[1], 16) == port:
                drops += int(fields[-1])
    return drops


def write_book(folder, hosts):
    rows = []
    for k in range(hosts):
        if k == hosts // 2:
            rows.append(f'<Host Name="gate" IP="{REAL}" Port="5000"/>')
        rows.append(f'<Host Name="dvr {k}" IP="{flood_address(k)}" Port="5000"/>')
    with open(os.path.join(folder, "Korvex.xml"), "w", encoding="utf-8", newline="") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\r\n<Korvex SystemName="T">' + "".join(rows) +
                "</Korvex>\r\n")


def one_run(args, prefix, rate, hosts):
    work, folder, port, env, sentova = start_sentova(args.bin, prefix, f"flood{rate}-{hosts}")
    sim = real = None
    try:
        if hosts:
            write_book(folder, hosts)
        probe = [WINE, args.probe]
        # Wine's own processes the probe may start keep its output open: it goes to a file or nowhere.
        if subprocess.run(probe + ["show"], env=env, stdout=subprocess.DEVNULL).returncode != 0:
            print(f"  {rate}/s, book {hosts}: the window did not show (load {load()})", flush=True)
            return
        time.sleep(2)
        sim = Recsim(args.recsim, ["--port", "0"], 900)
        real = Recsim(args.recsim, ["--port", "0"], 900)
        to = f" to=127.0.0.1:{port} from=127.1.0.1 spread={SOURCES} count={SOURCES} rate={rate}"
        caption = f"gate({REAL})" if hosts else REAL
        log = os.path.join(folder, "Sentova", f"ExternalAlarm@{REAL}.log")
        drops0 = udp_drops(port)
        pending, rounds = [], 0
        t0 = time.monotonic()
        sent_at = listed_at = logged_at = None
        lister = None
        end = t0 + args.before + args.limit
        # Two rounds wait in the simulator at most, so the rate holds for as long as the flood lasts.
        while time.monotonic() < end:
            while len(pending) < 2:
                pending.append(sim.ask("alarm inputs n=1 mask=1" + to))
                rounds += 1
            if sim.done(pending[0]):
                pending.pop(0)
                continue
            now = time.monotonic()
            if sent_at is None and now - t0 >= args.before:
                # The probe starts (wine takes its time) before the report goes.
                said = os.path.join(work, "listed.txt")
                with open(said, "w") as out:
                    lister = subprocess.Popen(probe + ["listed", caption, str(int(args.limit * 1000 + 3000))], env=env,
                                              stdout=out)
                time.sleep(1.5)
                reply = real.ask(f"alarm inputs to=127.0.0.1:{port} from={REAL} n=1 mask=1")
                while not real.done(reply):
                    time.sleep(0.001)
                sent_at, sent_wall = time.monotonic(), time.time()
                end = sent_at + args.limit
            if sent_at is not None and logged_at is None and os.path.exists(log) and os.path.getsize(log) > 0:
                logged_at = time.monotonic()
            # The flood goes on until the recorder is logged and listed, and --after seconds more.
            if logged_at is not None and lister.poll() is not None:
                end = min(end, max(logged_at, time.monotonic()) + args.after)
            time.sleep(0.01)
        # The datagrams the simulator logged as sent; the few it sends until it stops are not counted.
        sent, sent_span = sim.count("seq=* kind=inputs"), time.monotonic() - t0
        sim.stop()
        sim = None
        time.sleep(1)
        drops = udp_drops(port) - drops0
        if lister:
            lister.wait(timeout=60)
            with open(said) as f:
                out = f.read().split()
            if len(out) == 2 and out[0] == "listed":
                listed_at = float(out[1]) - sent_wall
        label = f"{rate}/s, {'book of ' + str(hosts) if hosts else 'no book'}"
        benchkit.figure(f"{label}: the real recorder logged after it sent", None if logged_at is None else
                        logged_at - sent_at, "s", "under", 1, "{:.3f}")
        benchkit.figure(f"{label}: the real recorder listed after it sent", listed_at, "s", "under", 1, "{:.3f}")
        benchkit.figure(f"{label}: datagrams the system dropped", drops, "datagrams", "at most", 0, "{}",
                        f" of {sent} sent in {sent_span:.0f} s")
    finally:
        for s in (sim, real):
            if s:
                s.stop()
        sentova.kill()
        sentova.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, help="the build's bin folder with Sentova.exe")
    ap.add_argument("--probe", required=True)
    ap.add_argument("--recsim", required=True)
    ap.add_argument("--rates", default="1000,2500,5000")
    ap.add_argument("--book-hosts", type=int, default=20000)
    ap.add_argument("--before", type=float, default=10, help="seconds of flood before the real recorder reports")
    ap.add_argument("--after", type=float, default=3, help="seconds of flood once it is logged and listed")
    ap.add_argument("--limit", type=float, default=60, help="seconds the flood waits for it at most")
    args = ap.parse_args()
    prefix = os.environ["WINEPREFIX"]
    print(f"Sentova from {args.bin}: {SOURCES} addresses flooding input alarms, one real recorder after "
          f"{args.before:g} s; load average {load()} on {os.cpu_count()} cores", flush=True)
    for hosts in (0, args.book_hosts):
        for rate in (int(r) for r in args.rates.split(",")):
            one_run(args, prefix, rate, hosts)
    return 3 if benchkit.missed() else 0


if __name__ == "__main__":
    sys.exit(main())

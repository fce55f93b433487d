#!/usr/bin/env python3
"""Sentova idle in the tray, before and after reports (scripts/bench-sentova.sh --tray-idle; not a test):
the processor time of Sentova and its wineserver over a quiet stretch, first before any report, then
after one run-log report, after twenty, and after a flood of input alarms and run-log reports whose
alarm was acknowledged, the information window shown and hidden again. Runs inside
scripts/wine-env.sh (its own wine state); the recorders are the native simulator's alarm sender."""
import argparse
import os
import shutil
import subprocess
import sys
import time

import benchkit
from sentovabench import ASK_S, RECORDERS, WINE, Recsim, load, measure, start_sentova


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, help="the build's bin folder with Sentova.exe")
    ap.add_argument("--probe", required=True)
    ap.add_argument("--recsim", required=True)
    ap.add_argument("--idle-seconds", type=float, default=10)
    ap.add_argument("--seconds", type=int, help="not used: the flood here is a fixed one")
    ap.add_argument("--tray", action="store_true", help="not used: the window is hidden here throughout")
    args = ap.parse_args()
    prefix = os.environ["WINEPREFIX"]
    work, folder, port, env, sentova = start_sentova(args.bin, prefix, "tray")
    sim = None
    probe = [WINE, args.probe]

    def ask(*words):
        benchkit.run(probe + list(words), ASK_S, env=env, check=True, stdout=subprocess.DEVNULL)

    def send(command):
        # The destination goes before the fields: a text takes the rest of the line.
        kind, _, fields = command.partition(" ")
        reply = sim.ask(f"alarm {kind} to=127.0.0.1:{port} {fields}")
        while not sim.done(reply):
            time.sleep(0.05)

    def idle(what):
        time.sleep(2)  # what the last step started settles
        s, w = measure(args.idle_seconds, prefix)
        benchkit.figure(what, s + w, "cores", "under", 0.02, "{:.3f}", f" (Sentova {s:.3f}, wineserver {w:.3f})")

    try:
        ask("answer", "100")
        print(f"Sentova from {args.bin} in the tray, its window hidden (cores over {args.idle_seconds:g} s), "
              f"load average {load()} on {os.cpu_count()} cores")
        time.sleep(3)  # start-up work of wine's own services settles
        idle("before any report")
        sim = Recsim(args.recsim, ["--port", "0"], 900)
        send("log time=2026-01-01T00:00:00 text=one")
        idle("after one run-log report")
        send("log time=2026-01-01T00:00:00 count=20 text=twenty {n}")
        idle("after twenty run-log reports")
        spread = f" from=127.0.1.1 spread={RECORDERS} count={RECORDERS} rate=1000"
        for r in range(4):
            send(f"inputs n=1 mask={1 - r % 2}{spread}")
            send(f"log time=2026-02-03T04:05:06{spread} text=round {r} {{n}}")
        # Shown until the window has caught up with the flood's last report, so that no alarm comes after the
        # press on the icon.
        ask("show")
        ask("showing", f"round 3 {RECORDERS - 1}")
        ask("ack")
        ask("hide")
        idle("after a flood, the alarm acknowledged and the window hidden")
    finally:
        if sim:
            sim.stop()
        sentova.kill()
        sentova.wait()
        shutil.rmtree(work, ignore_errors=True)
    return 3 if benchkit.missed() else 0


if __name__ == "__main__":
    sys.exit(main())

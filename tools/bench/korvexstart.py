#!/usr/bin/env python3
"""Korvex with a large host book, as the operator meets it
(scripts/bench-hostbook.sh; runs inside scripts/wine-env.sh):

  start     Korvex started (tools/bench/startprobe.cpp) from a program
            folder whose book holds HOSTS hosts, the simulated recorder
            last, timed to its main window shown and answering a message.
  connect   live windows of the book's last recorder connected and
            disconnected through Korvex's command mailbox (kxmailbox), one
            at a time; meanwhile the main window is asked every 5 ms
            (a message round-trip to its thread), and for each connect and
            each disconnect the longest round-trip from the command until
            the recorder's stream started (or stopped) and 0.5 s more is
            how long the window thread was held. The same span with nothing
            done is printed beside it."""
import argparse
import os
import statistics
import subprocess
import sys
import time

import benchkit
from benchkit import WINE


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def generated_hosts(count, channels=1, left_over=False):
    # The same generated hosts as tools/bench/hostbookbench.cpp's book (one
    # channel "Door"); with more channels a host has "Door", "Camera 2", ...
    # With left_over, each host's first channel counts a window a run that
    # ended abruptly left, which the start resets and writes.
    names = ["Door"] + [f"Camera {c + 1}" for c in range(1, channels)]
    hosts = []
    for i in range(count):
        rows = "".join(f'    <channel Name="{n}" ChannelState="1" CirclePlay="0" '
                       f'MonitorState="{1 if left_over and c == 0 else 0}" AlarmRecord="0" AlarmRecordTime="30" '
                       f'CoordinateX="0" CoordinateY="0"/>\n' for c, n in enumerate(names))
        hosts.append(f'  <Host Name="Host{i}" IP="10.0.{i // 250}.{i % 250 + 1}" Port="5000" Password="" Admin="" '
                     f'num="{channels}" map="True" CoordinateX="0" CoordinateY="0">\n{rows}  </Host>\n')
    return hosts


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", required=True)
    ap.add_argument("--native", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--hosts", type=int, default=20000)
    ap.add_argument("--rounds", type=int, default=8, help="connects and disconnects timed (0: the start alone)")
    ap.add_argument("--host-channels", type=int, default=1, help="channels of each generated host")
    ap.add_argument("--left-over", action="store_true",
                    help="each generated host's first channel still counts a live window, as after a run that "
                         "ended abruptly: the start resets and writes the book")
    ap.add_argument("--save-ms", type=float, default=300,
                    help="what a save of the same book takes (hostbookbench): a connect holds the window for no save")
    a = ap.parse_args()
    channels = 4
    sim = benchkit.Recsim(os.path.join(a.native, "recsim"),
                          ["--port", "0", "--channels", str(channels), "--transport", "tcp"], exit_after=1800)
    folder = os.path.join(a.work, "korvex-start")
    hosts = generated_hosts(a.hosts - 1, a.host_channels, a.left_over) + \
        [benchkit.host_xml("Bench recorder", "127.0.0.1", sim.port, channels)]
    benchkit.korvex_program(a.bin, folder, benchkit.book_xml(hosts))
    env = dict(os.environ, WINEDEBUG="-all")
    # Its bound: the start, and each round's connect and disconnect.
    probe = benchkit.start([WINE, os.path.join(a.bin, "startprobe.exe"), win(os.path.join(folder, "Korvex.exe")),
                            "TMainForm"], 600 + 300 * a.rounds, stdin=subprocess.PIPE, text=True, env=env)

    def span(act):
        probe.stdin.write("begin\n")
        probe.stdin.flush()
        act()
        time.sleep(0.5)
        probe.stdin.write("end\n")
        probe.stdin.flush()
        words = dict(x.split("=", 1) for x in probe.readline().split()[1:])
        return float(words["ms"])

    def mailbox(*args):
        subprocess.run([WINE, os.path.join(a.bin, "kxmailbox.exe"), "monitor"] + list(args) + ["--window-wait", "30000"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=120)

    status = 0
    try:
        shown = probe.readline().split()
        book = f"{a.hosts} hosts" + (f" of {a.host_channels} channels" if a.host_channels != 1 else "") + \
            (", counters left over" if a.left_over else "")
        what = f"{book}, Korvex started to its main window shown and answering"
        benchkit.figure(what, float(shown[1].split("=")[1]) if shown[:1] == ["shown"] else None, "ms", "under", 1000,
                        "{:.0f}")
        if shown[:1] != ["shown"]:
            return 1
        idle = span(lambda: time.sleep(1.0))
        held = {"connect": [], "disconnect": []}
        for r in range(a.rounds):
            key, channel = 1 + r % channels, r % channels

            def act(command, event):
                mark = sim.ask("mark")[3:]
                mailbox(command, "--key", str(key), "--host", "127.0.0.1", "--port", str(sim.port),
                        "--channel", str(channel))
                reply = sim.ask(f"wait {event} from={mark} timeout=30000", timeout=40)
                if not reply.startswith("ok "):
                    raise RuntimeError(f"no {event} on the recorder after the mailbox's {command}")
            held["connect"].append(span(lambda: act("open", "stream-start")))
            held["disconnect"].append(span(lambda: act("close", "stream-stop")))
        benchkit.info("the window's longest round-trip over 1.5 s with nothing done", f"{idle:.1f} ms")
        for kind, values in held.items() if a.rounds > 0 else ():
            # The target is no save of the book in the hold: less than a save of it takes.
            benchkit.figure(f"{a.hosts} hosts, window thread held per {kind} (longest round-trip in each, median of "
                            f"{len(values)}; target: no save of the book)", statistics.median(values), "ms", "under",
                            a.save_ms, "{:.1f}", f", worst {max(values):.1f} ms")
    finally:
        try:
            probe.stdin.write("\n")
            probe.stdin.close()
        except OSError:
            pass
        probe.wait(timeout=60)
        sim.stop()
    return 3 if benchkit.missed() else status


if __name__ == "__main__":
    sys.exit(main())

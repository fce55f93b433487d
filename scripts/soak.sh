#!/usr/bin/env bash
# The soak (not part of the tests): the suite's programs side by side for
# MINUTES (default 60) in a wine state and Xvfb display of its own, as one
# operator's station meets them (tools/bench/soak.py says what runs):
# - Korvex: nine live windows over TCP, UDP and multicast from three
#   simulated recorders, each stream cut by its recorder every 10 s
#   (recsim's fault stream.close-after, held for the whole run, fires on
#   every stream), reconnecting on; an administrator session with the status
#   panel shown, run-log reports and an input alarm with its linked recording
#   once a minute (tests/korvex/soakdriver.cpp).
#   No camera tour: a running tour leaves a cut window closed (Korvex does not
#   reconnect a touring wall), and the wall's nine windows are the live set's,
#   so a tour would take the reconnects of all nine away; an operator who
#   tours does it on another station.
# - Sentova: 500 recorders' reports at 1000 a second, every other one an
#   input change (the simulator's alarm sender).
# - the converter's conversion of a batch of three files, in a loop, each AVI
#   file checked with ffprobe (a conversion whose wine start never reached
#   the converter, ended within 3 s with no word of its own, is started once
#   more and counted, as scripts/wine-run.sh does for test programs);
#   Brenvik (Brenviker's engine) playing a file in a loop. Neither Vidrune
#   nor Brenviker opens a file from its command line, so their engines run
#   under the benchmark's probes.
# Every 10 s tools/bench/soakprobe.cpp samples each program's working set,
# GDI and USER objects, kernel handles, threads, processor time and whether
# its windows answer within 200 ms (stretched with the machine's load; a look
# at which an idle window of the sampler's own was late too is void and taken
# again, as in the tests; a late look that fell while the Korvex part opened
# the network-backup dialog or the folder chooser, which are built on the
# thread of Korvex's main window, is taken again once they are open, and
# counted). At the end it prints what went in against
# what came out and the samples' trend by quarter, and exits non-zero when a
# report or an alarm was lost (for Sentova: a report that reached it; the
# system's own count of the datagrams it dropped before Sentova could read
# them, on a machine too busy to let it, is shown), a window did not answer within 200 ms, or a
# program's memory or handles grew more than 10% from the second quarter to
# the last. Sentova's views keep their newest 1000 rows each and fill, one row
# a second, for about 17 minutes: its growth is judged over the quarters of
# the time after they are full, and in a shorter soak it is shown, not judged
# (the output says which). Everything it started is stopped and its state
# removed.
# It runs in a network namespace of its own (scripts/bench-lib.sh), so a
# Korvex elsewhere on the machine holding UDP 999 does not meet it.
# Needs the native and win64 builds.
# Usage: scripts/soak.sh [MINUTES]
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
minutes=${1:-60}
bin=$root/build/win64/bin
kx_bench_need build/native/bin/recsim build/native/bin/streamtool "$bin/Korvex.exe" "$bin/Sentova.exe" \
  "$bin/korvex_soakdriver.exe" "$bin/kxmailbox.exe" "$bin/soakprobe.exe" "$bin/convertbench.exe" "$bin/liveprobe.exe"
command -v ffprobe >/dev/null || { echo "ffprobe is needed to check the AVI files" >&2; exit 2; }
kx_bench_work soak
kx_bench_prefix "$work/wine"
echo "soak: $(date -u '+%Y-%m-%d %H:%M:%S UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
KX_WINE_STATE=$work/wine KX_LANES=0 kx_bench_netns bash scripts/wine-env.sh \
  python3 tools/bench/soak.py --minutes "$minutes" --bin "$bin" --native "$root/build/native/bin" --work "$work"

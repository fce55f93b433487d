#!/usr/bin/env bash
# The alarm centre benchmark (not part of the tests): Sentova's processor time
# (with its wineserver's) idle in the tray and with its window shown, then 500
# recorders of the simulator sending 1000 reports a second for 10 s, half of
# them input changes: reports logged and in order per recorder, how long the
# window takes to answer meanwhile, and how soon one report is logged after
# 600 new senders. With --seconds N the flood lasts N seconds and every 10 s
# prints reports logged a second, the backlog (sent less logged), Sentova's
# resident memory and the processor time of Sentova and its wineserver.
# With --tray the window stays hidden, as at an unattended station.
# With --tray-idle it measures only the processor time idle in the tray,
# before any report, after one and after twenty run-log reports, and after a
# flood whose alarm was acknowledged, the window shown and hidden again.
# With --flood it measures instead 3000 addresses flooding input alarms at 1000,
# 2500 and 5000 a second (--rates A,B,...), without and with a host book of
# 20,000 hosts: when one real recorder's alarm, sent after 10 s, is logged and
# listed, and the datagrams the system dropped at Sentova's socket (in a
# network namespace of its own).
# Runs in a wine state of its own, removed at the end.
# Needs the native and win64 builds.
# Usage: scripts/bench-sentova.sh [--seconds N] [--tray | --tray-idle | --flood [--rates A,B,...]] [--ref OTHER/win64/bin]   (--ref also measures that build's Sentova first)
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
bin=$root/build/win64/bin
probe=$bin/sentova_benchprobe.exe
recsim=$root/build/native/bin/recsim
kx_bench_need "$bin/Sentova.exe" "$probe" "$recsim"
bins=("$bin")
seconds=10
tray=()
extra=()
bench=tools/bench/sentovabench.py
while [ $# -gt 0 ]; do
  case $1 in
    --ref) bins=("$(cd "$2" && pwd)" "$bin"); shift ;;
    --seconds) seconds=$2; shift ;;
    --tray) tray=(--tray) ;;
    --tray-idle) bench=tools/bench/sentovatray.py ;;
    --flood) bench=tools/bench/sentovaflood.py ;;
    --rates) extra=(--rates "$2"); shift ;;
    *) echo "usage: $0 [--seconds N] [--tray | --tray-idle | --flood [--rates A,B,...]] [--ref OTHER/win64/bin]" >&2; exit 2 ;;
  esac
  shift
done
# The flood runs in a network namespace of its own: the drops counted at the
# port are those of Sentova's socket alone.
netns=()
if [ "$bench" = tools/bench/sentovaflood.py ]; then
  args=("${extra[@]}")
  netns=(kx_bench_netns)
else
  args=(--seconds "$seconds" "${tray[@]}")
fi
for b in "${bins[@]}"; do
  kx_bench_work sentova
  kx_bench_prefix "$work"
  KX_WINE_STATE=$work KX_LANES=0 "${netns[@]}" bash scripts/wine-env.sh \
    python3 "$bench" --bin "$b" --probe "$probe" --recsim "$recsim" "${args[@]}" || status=$?
  [ "${status:-0}" = 0 ] || exit "$status"
done

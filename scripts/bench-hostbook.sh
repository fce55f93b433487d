#!/usr/bin/env bash
# The host-book benchmark (not part of the tests): generated books of several
# sizes loaded and saved (the document alone, tools/bench/hostbookbench.cpp),
# then what the operator meets with the largest: Korvex started with that
# book, timed to its main window shown and answering, and how long its window
# thread is held per live-window connect and disconnect
# (tools/bench/korvexstart.py). Each figure beside its target; exits non-zero
# when one is missed. Runs in a wine state and network namespace of its own,
# removed at the end, so the tests' wineserver and another Korvex's port 999
# are left alone. Needs the native and win64 builds. Usage:
#   scripts/bench-hostbook.sh [HOSTS ...]     (default 2000 20000)
# KX_HOSTBOOK_BEFORE=<hostbookbench.exe of another build> runs that one
# first, for the figures before a change. KX_KORVEXSTART_ARGS adds options of
# tools/bench/korvexstart.py (e.g. "--host-channels 4 --left-over --rounds 0").
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
bin=build/win64/bin
exe=$bin/hostbookbench.exe
kx_bench_need "$exe" "$bin/startprobe.exe" "$bin/kxmailbox.exe" "$bin/Korvex.exe" build/native/bin/recsim
kx_bench_work hostbook
kx_bench_prefix "$work/wine"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(2000 20000)
largest=$(printf '%s\n' "${sizes[@]}" | sort -n | tail -1)
if [ -n "${KX_HOSTBOOK_BEFORE:-}" ]; then
  echo "Host book (generated books), before: $KX_HOSTBOOK_BEFORE"
  KX_WINE_STATE=$work/wine KX_LANES=0 bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 "$KX_HOSTBOOK_BEFORE" "${sizes[@]}" || true
  echo "Host book (generated books), this build:"
else
  echo "Host book (generated books):"
fi
status=0
KX_WINE_STATE=$work/wine KX_LANES=0 bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 "$exe" "${sizes[@]}" |
  tee "$work/book.txt" || status=$?
# A connect holds the window for no save: the save of the same book, as just measured.
save=$(sed -n "s/^  $largest hosts, save: \([0-9.]*\) ms.*/\1/p" "$work/book.txt")
echo "Korvex with a book of $largest hosts:"
KX_WINE_STATE=$work/wine KX_LANES=0 kx_bench_netns bash scripts/wine-env.sh python3 tools/bench/korvexstart.py \
  --bin "$root/$bin" --native "$root/build/native/bin" --work "$work" --hosts "$largest" ${save:+--save-ms "$save"} ${KX_KORVEXSTART_ARGS:-} ||
  status=$?
exit "$status"

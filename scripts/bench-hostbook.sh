#!/usr/bin/env bash
# The host-book benchmark (not part of the tests): generated books of several
# sizes loaded and saved, and how long a live-view counter change (as each
# connect and disconnect makes) holds the window, also while another program
# reads the book. Runs in a wine state of its own, removed at the end, so the
# tests' wineserver is left alone. Needs the win64 build. Usage:
#   scripts/bench-hostbook.sh [HOSTS ...]     (default 2000 20000)
# KX_HOSTBOOK_BEFORE=<hostbookbench.exe of another build> runs that one
# first, for the figures before a change.
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
exe=build/win64/bin/hostbookbench.exe
kx_bench_need "$exe"
kx_bench_work hostbook
if [ -n "${KX_HOSTBOOK_BEFORE:-}" ]; then
  echo "Host book (generated books), before: $KX_HOSTBOOK_BEFORE"
  KX_WINE_STATE=$work KX_LANES=0 bash scripts/wine-env.sh /usr/lib/wine/wine64 "$KX_HOSTBOOK_BEFORE" "$@"
  echo "Host book (generated books), this build:"
else
  echo "Host book (generated books):"
fi
KX_WINE_STATE=$work KX_LANES=0 bash scripts/wine-env.sh /usr/lib/wine/wine64 "$exe" "$@"

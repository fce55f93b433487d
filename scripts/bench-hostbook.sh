#!/usr/bin/env bash
# The host-book benchmark (not part of the tests): generated books of several
# sizes loaded and saved, and how long a live-view counter change (as each
# connect and disconnect makes) holds the window, also while another program
# reads the book. Runs in a wine state of its own, removed at the end, so the
# tests' wineserver is left alone. Needs the win64 build. Usage:
#   scripts/bench-hostbook.sh [HOSTS ...]     (default 2000 20000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
exe=build/win64/bin/hostbookbench.exe
[ -e "$exe" ] || { echo "missing $exe: run scripts/build.sh win64 first" >&2; exit 2; }
state=$(mktemp -d "${TMPDIR:-/tmp}/kx-bench-hostbook.XXXXXX")
trap 'rm -rf "$state"' EXIT
echo "Host book (generated books):"
KX_WINE_STATE=$state KX_LANES=0 bash scripts/wine-env.sh /usr/lib/wine/wine64 "$exe" "$@"

#!/usr/bin/env bash
# The host-book benchmark (not part of the tests): how long the host lists
# take to walk generated books of several sizes, and how long a live-view
# counter change and its save take, also while another program reads the
# book. Needs the win64 build. Usage:
#   scripts/bench-hostbook.sh [HOSTS ...]     (default 2000 20000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
exe=build/win64/bin/hostbookbench.exe
[ -e "$exe" ] || { echo "missing $exe: run scripts/build.sh win64 first" >&2; exit 2; }
KX_LANES=0 exec bash scripts/wine-env.sh /usr/lib/wine/wine64 "$exe" "$@"

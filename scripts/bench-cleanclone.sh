#!/usr/bin/env bash
# The clean-clone benchmark (not part of the tests): CI's run on a fresh clone
# of the committed tree, on the cores given and without the compiler cache,
# with each step's times and how busy the cores were (tools/bench/cleanclone.py).
# Run it alone on the machine. Usage:
#   scripts/bench-cleanclone.sh [CORES]      (default 0,1: CI's two cores)
# The stamped output, the samples and the report stay in build/bench-cleanclone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec python3 "$root/tools/bench/cleanclone.py" "$root" "${1:-0,1}" "$root/build/bench-cleanclone"

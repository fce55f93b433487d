#!/usr/bin/env bash
# The form-building benchmark (not part of the tests): how long the form layer
# holds its thread to build, show and give texts to a form of the network-
# backup dialog's size (tools/bench/formbuildbench.cpp). Runs in a wine state
# of its own, removed at the end. Needs the win64 build. Usage:
#   scripts/bench-formbuild.sh [ROUNDS]      (default 6)
# KX_FORMBUILD_BEFORE=<formbuildbench.exe of another build> runs that one
# first, for the figures before a change.
set -euo pipefail
. "$(dirname "$0")/bench-lib.sh"
exe=build/win64/bin/formbuildbench.exe
kx_bench_need "$exe"
kx_bench_work formbuild
kx_bench_prefix "$work"
echo "form build: $(date -u '+%Y-%m-%d %H:%M:%S UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
if [ -n "${KX_FORMBUILD_BEFORE:-}" ]; then
  echo "before: $KX_FORMBUILD_BEFORE"
  KX_WINE_STATE=$work KX_LANES=0 bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 "$KX_FORMBUILD_BEFORE" "$@"
  echo "this build:"
fi
KX_WINE_STATE=$work KX_LANES=0 bash scripts/wine-env.sh $kx_bench_bound /usr/lib/wine/wine64 "$exe" "$@"

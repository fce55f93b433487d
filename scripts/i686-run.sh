#!/usr/bin/env bash
# Runs one i686 PE binary under 32-bit wine and qemu-user with a time-out.
# Outside the i686 environment it sets that environment up first.
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KX_I686_ENV:-}" ]; then
  exec "$root/scripts/i686-env.sh" "$0" "$@"
fi
# A test program's result survives wine killing it late (scripts/wine-result.sh).
. "$root/scripts/wine-result.sh"
trap 'rm -f "${kx_result:-}"' EXIT
limit=${KX_WINE_TIMEOUT:-300}
start=$(date +%s%N)
kx_result_prepare
timeout -k 5 "$limit" /usr/lib/wine/wine "$@"
rc=$?
exit "$(kx_result_of "$1" "$rc" $((($(date +%s%N) - start) / 1000000)) "$limit")"

#!/usr/bin/env bash
# Runs one i686 PE binary under 32-bit wine and qemu-user with a time-out.
# Outside the i686 environment it sets that environment up first.
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KX_I686_ENV:-}" ]; then
  exec "$root/scripts/i686-env.sh" "$0" "$@"
fi
exec timeout -k 5 "${KX_WINE_TIMEOUT:-300}" /usr/lib/wine/wine "$@"

#!/usr/bin/env bash
# Runs one x86_64 PE binary under wine64 with a time-out. Outside the test
# environment it sets that environment up first.
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KX_WINE_ENV:-}" ]; then
  exec "$root/scripts/wine-env.sh" "$0" "$@"
fi
exec timeout -k 5 "${KX_WINE_TIMEOUT:-300}" /usr/lib/wine/wine64 "$@"

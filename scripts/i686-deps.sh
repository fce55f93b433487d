#!/usr/bin/env bash
# Installs what the i686 lane needs on a Debian 12 machine: the i386
# architecture, Debian's 32-bit wine, 32-bit Xvid for the winelib bridge and a
# 32-bit winelib tool chain, and qemu-user 10 from the backports suite (the
# main archive's qemu 7.2 fails inside wine's start-up). The backports line
# is derived from the mirror the machine's own apt sources use.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
qemu_min=10

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}
qemu_ok() {
  local v
  v=$(dpkg-query -W -f='${Version}' qemu-user 2>/dev/null) || return 1
  v=${v#*:}
  [ "${v%%.*}" -ge "$qemu_min" ] 2>/dev/null && [ -x /usr/bin/qemu-i386 ]
}

# The first enabled "deb" source of this release: its URI and keyring.
main_source() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v want="$codename" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " want " ") && enabled != "no" && uris != "")
          { split(uris, u, " "); print u[1] "\t" signed; found = 1; exit }
        types = suites = uris = signed = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      { key = tolower($1); sub(/:$/, "", key); val = $0; sub(/^[^:]*:[ \t]*/, "", val)
        if (key == "types") types = val; else if (key == "suites") suites = val
        else if (key == "uris") uris = val; else if (key == "signed-by") signed = val
        else if (key == "enabled") enabled = tolower(val) }
      END { if (!found) flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    # deb [options] URI suite components...
    awk -v want="$codename" '
      $1 == "deb" { i = 2; if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
                    if ($(i + 1) == want) { print $i "\t"; exit } }' "$f"
  done
}

arch_missing=0
dpkg --print-foreign-architectures | grep -qx i386 || arch_missing=1
pkgs=(wine32:i386 libwine-dev:i386 libxvidcore4:i386 libxvidcore-dev:i386 gcc-multilib)
missing=()
for p in "${pkgs[@]}"; do installed "$p" || missing+=("$p"); done
if [ "$arch_missing" = 0 ] && [ ${#missing[@]} -eq 0 ] && qemu_ok; then
  exit 0
fi

if [ "$arch_missing" = 1 ]; then
  echo "adding the i386 architecture"
  $sudo dpkg --add-architecture i386
fi
backports=/etc/apt/sources.list.d/kx-backports.sources
if ! qemu_ok && [ ! -f "$backports" ]; then
  src=$(main_source | head -1)
  uri=${src%%$'\t'*}
  keyring=${src#*$'\t'}
  if [ -z "$uri" ] || [ -z "$codename" ]; then
    echo "no Debian source for '$codename' in the apt sources: cannot add $codename-backports" >&2
    exit 1
  fi
  echo "adding $codename-backports from $uri"
  {
    echo "Types: deb"
    echo "URIs: $uri"
    echo "Suites: $codename-backports"
    echo "Components: main"
    [ -z "$keyring" ] || echo "Signed-By: $keyring"
  } | $sudo tee "$backports" >/dev/null
fi
$sudo apt-get update -qq
export DEBIAN_FRONTEND=noninteractive
if ! qemu_ok; then
  # qemu-user alone: its static qemu-i386 is run through a private binfmt
  # registration, so qemu-user-binfmt (which changes the machine's) stays out.
  $sudo apt-get install -y -qq --no-install-recommends "qemu-user/$codename-backports"
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
qemu_ok || { echo "qemu-user $qemu_min or later is not installed" >&2; exit 1; }

#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the suite.
set -euo pipefail
pkgs=(
  cmake ninja-build g++ clang libclang-rt-14-dev python3 googletest
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  wine64 wine64-tools fonts-wine xvfb xdotool x11-apps imagemagick
  libxvidcore-dev
  # the live benchmark's screen probe reads the X server natively
  libx11-dev libxext-dev
  iproute2 ccache
  ffmpeg
  # the audio tests' private sound server and pacat
  pulseaudio pulseaudio-utils
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The i686 lane's 32-bit wine, qemu-user and 32-bit Xvid.
bash "$(dirname "$0")/i686-deps.sh"

#!/usr/bin/env bash
# Runs the host tests' 16-bit display case on a display of its own: a 16-bit
# Xvfb started here and stopped on exit. $1: the wine launcher, $2: the test exe.
set -euo pipefail
n=${KX_DEPTH16_DISPLAY_BASE:-120}
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 800x600x16 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
DISPLAY=":$n" KX_OWN_DISPLAY=1 KX_EXPECT_DEPTH=16 "$1" "$2" --gtest_filter='Depth.*'

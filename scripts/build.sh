#!/usr/bin/env bash
# Configures and builds the suite: native (portable code, tools, tests),
# sanitize (clang, ASan+UBSan, fuzzers), win64 (every deliverable, PE tests
# under wine64) and win32 (every deliverable, PE tests under 32-bit wine and
# qemu-user: scripts/i686-lane.sh).
# Usage: scripts/build.sh [native] [sanitize] [win64] [win32]   (default: all)
# KX_BUILD names the build root (default build/), KX_JOBS the parallel jobs.
# KX_TARGETS names the targets to build instead of a configuration's whole
# build (on win64 that is `all`, then `lane_free`: the benchmarks' and the
# helpers' programs, which no test waits for). KX_CONFIGURE=0 skips the
# configuring of a configuration that has been configured.
# KX_DEBUG_INFO=0 builds native, win64 and win32 without debug information
# (the same code, compiled about a third faster; .ci/run sets it), and the
# sanitize build with line tables only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(native sanitize win64 win32)
jobs=${KX_JOBS:-$(nproc)}
broot=${KX_BUILD:-build}
# ccache when it is there (a new configuration takes the launcher from these);
# paths below the root are kept relative, so another clone finds its entries.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  # With debug information ccache hashes the build folder too, so another
  # clone or worktree would find nothing; the folder named in the debug
  # information is all that differs.
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
# The Windows builds' precompiled headers are cached only with this sloppiness
# (the header's macros and time stamps are hashed by content instead).
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# -g changes no generated code, only what a debugger can tell. Version 4 of
# the debug information: wine's dbghelp, which names the functions and lines
# of a PE test's long-running case (tests/support/stallreport.h), reads no
# later one.
if [ "${KX_DEBUG_INFO:-1}" = 0 ]; then opt="-O2 -DNDEBUG"; else opt="-O2 -gdwarf-4 -DNDEBUG"; fi
flags=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="$opt" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt")
# The sanitizers' reports name file and line from line tables alone; without
# the rest of the debug information the sanitize build takes an eighth less.
if [ "${KX_DEBUG_INFO:-1}" = 0 ]; then dbg="-gline-tables-only"; else dbg="-g"; fi
san_flags=(-DCMAKE_C_FLAGS_DEBUG="$dbg" -DCMAKE_CXX_FLAGS_DEBUG="$dbg")
for c in "${configs[@]}"; do
  dir=$broot/$c
  # KX_CONFIGURE=0: a configuration already configured is built as it is.
  [ "${KX_CONFIGURE:-1}" = 0 ] && [ -f "$dir/build.ninja" ] || case $c in
    native)
      cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null ;;
    sanitize)
      CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${san_flags[@]}" \
        -DKX_SANITIZE=ON -DKX_FUZZ=ON >/dev/null ;;
    win64)
      cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
        -DKX_NATIVE_BIN="$root/$broot/native/bin" >/dev/null ;;
    win32)
      cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake" -DKX_TESTS=ON \
        -DKX_NATIVE_BIN="$root/$broot/native/bin" >/dev/null ;;
    *) echo "unknown configuration: $c" >&2; exit 2 ;;
  esac
  echo "== building $c"
  if [ -n "${KX_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$jobs" --target $KX_TARGETS
  else
    cmake --build "$dir" -j "$jobs"
    [ "$c" != win64 ] || cmake --build "$dir" -j "$jobs" --target lane_free
  fi
done

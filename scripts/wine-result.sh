# Sourced by scripts/wine-run.sh and scripts/i686-run.sh.
#
# Wine ends a process in two halves: its server marks it ended with its exit
# code, then the Unix process exits. When the second half comes late (a busy
# machine), the server kills the Unix process with SIGKILL, and the exit code
# is lost to whoever waits on it: a test program that passed reads as
# "Killed". The test programs' main (tests/support/gtest_main.cpp) also writes
# its result to the file KX_RESULT_FILE names, before it begins to end.

# Makes the result file and hands its name to the program.
kx_result_prepare() {
  kx_result=$(mktemp)
  export KX_RESULT_FILE="Z:${kx_result//\//\\}"
}

# kx_result_of PROGRAM RC MS LIMIT_S: prints the exit code to use. Only a
# SIGKILL (137) before the time-out's own kill, of a program that recorded
# its result, is replaced by that result, and it says so on stderr.
kx_result_of() {
  local rc=$2 recorded=""
  if [ "$rc" -eq 137 ] && [ "$3" -lt $(($4 * 1000)) ] && [ -s "$kx_result" ]; then
    recorded=$(tr -dc '0-9' <"$kx_result")
  fi
  if [ -n "$recorded" ]; then
    echo "wine-run: wine killed $1 (SIGKILL) after it had ended; the result it recorded: exit $recorded" >&2
    rc=$recorded
  fi
  rm -f "$kx_result"
  echo "$rc"
}

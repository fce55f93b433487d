#!/usr/bin/env bash
# The run scripts' reading of a test program's recorded result
# (scripts/wine-result.sh): only wine's late SIGKILL of a program that
# recorded its result gives way to that result; every other exit stands.
set -u
. "$1/scripts/wine-result.sh"
fails=0
check() {  # check WHAT RECORDED RC MS LIMIT_S WANT
  kx_result_prepare
  case "$KX_RESULT_FILE" in Z:\\*) ;; *) echo "FAIL: result file handed over as $KX_RESULT_FILE"; fails=$((fails + 1)) ;; esac
  [ "$2" = "-" ] || printf '%s\n' "$2" >"$kx_result"
  local got
  got=$(kx_result_of prog.exe "$3" "$4" "$5" 2>/dev/null)
  if [ "$got" != "$6" ]; then
    echo "FAIL: $1: exit $got, expected $6"
    fails=$((fails + 1))
  fi
  [ ! -e "$kx_result" ] || { echo "FAIL: $1: the result file was left"; fails=$((fails + 1)); }
}
check "killed after passing"             0 137 5000   300 0
check "killed after failing"             1 137 5000   300 1
check "killed, nothing recorded"         - 137 5000   300 137
check "the time-out's own kill"          0 137 301000 300 137
check "an ordinary failure"              0 1   5000   300 1
check "a crash"                          0 3   5000   300 3
check "an ordinary pass"                 - 0   5000   300 0
kx_result_prepare
printf '0\n' >"$kx_result"
said=$(kx_result_of prog.exe 137 10 300 2>&1 >/dev/null)
case "$said" in *"wine killed prog.exe"*"exit 0"*) ;; *) echo "FAIL: nothing said of the kill: $said"; fails=$((fails + 1)) ;; esac
[ "$fails" -eq 0 ] && echo "all cases passed"
exit "$fails"

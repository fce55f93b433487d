# What the benchmark scripts share; sourced, never run. It moves to the
# repository's folder and gives:
#   kx_bench_need FILE...   stops (exit 2) unless each file is built
#   kx_bench_work NAME      a new folder in $work, removed on exit
#   kx_bench_on_exit CMD    runs CMD on exit (the last given first)
#   kx_bench_prefix STATE   STATE/prefix as a copy of the template prefix
#                           kept in $KX_BENCH_PREFIX (made once, outside the
#                           build tree), and a home with an empty .Xdefaults
#   kx_bench_netns CMD...   runs CMD in a network namespace of its own
#   $kx_bench_bound         a command prefix that ends what follows it after
#                           KX_BENCH_BOUND_S seconds (default an hour): a hang
#                           bound for a benchmark's program
# Each run then calls scripts/wine-env.sh with KX_WINE_STATE set to a state of
# its own, which also starts an Xvfb display of its own.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

kx_bench_bound="timeout -k 10 ${KX_BENCH_BOUND_S:-3600}"

kx_bench_need() {
  local f
  for f in "$@"; do
    [ -e "$f" ] || { echo "missing $f: run scripts/build.sh native win64 first" >&2; exit 2; }
  done
}

kx_bench_exit=()
kx_bench_on_exit() { kx_bench_exit+=("$1"); }
kx_bench_run_exit() {
  local i
  for ((i = ${#kx_bench_exit[@]} - 1; i >= 0; i--)); do eval "${kx_bench_exit[i]}" || true; done
}
trap kx_bench_run_exit EXIT

kx_bench_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/kx-bench-$1.XXXXXX")
  kx_bench_on_exit "rm -rf '$work'"
}

# A new prefix costs a minute or two on a busy machine: each run's is a copy
# of the template (wine's DLLs, only read, hard-linked). The template depends
# on wine alone, so worktrees share it; the first run to need it makes it.
KX_BENCH_PREFIX=${KX_BENCH_PREFIX:-${TMPDIR:-/tmp}/kx-bench-prefix-$(id -u)}
kx_bench_prefix() {
  local state=$1 template=$KX_BENCH_PREFIX
  mkdir -p "$template"
  (
    flock 9
    if [ ! -f "$template/prefix/.kx-settings-2" ]; then
      echo "making the benchmarks' template wine prefix in $template (once; about two minutes)" >&2
      KX_WINE_STATE=$template KX_LANES=0 bash "$root/scripts/wine-env.sh" true
    fi
  ) 9>"$template.lock"
  if [ ! -e "$state/prefix" ]; then
    mkdir -p "$state/prefix/drive_c/windows"
    tar -C "$template/prefix" --exclude=./drive_c/windows/system32 --exclude=./drive_c/windows/winsxs -cf - . |
      tar -C "$state/prefix" -xf -
    cp -al "$template/prefix/drive_c/windows/system32" "$template/prefix/drive_c/windows/winsxs" \
      "$state/prefix/drive_c/windows/"
  fi
  # A bare Xvfb has no resource database, and Xlib then reads the home
  # folder's .Xdefaults files again on every lookup (once per picture drawn):
  # a desktop session has its resources loaded, which an empty file stands in for.
  mkdir -p "$state/home"
  [ -e "$state/home/.Xdefaults" ] || : >"$state/home/.Xdefaults"
}

# Korvex binds fixed UDP ports (999 for status reports): another Korvex on the
# machine holding them would fail the benchmark. Like the test lanes
# (scripts/wine-env.sh), CMD runs in a network namespace of its own, with
# loopback and a network beside it carrying the multicast route; its Xvfb and
# wineserver are started inside. Without namespaces (they need root) it says
# which program holds port 999 rather than failing later without a word.
kx_bench_netns() {
  if ! unshare --net true 2>/dev/null; then
    local who
    who=$(ss -Hulpn 'sport = :999' 2>/dev/null || true)
    if [ -n "$who" ]; then
      echo "UDP port 999, which Korvex binds, is taken on this machine: $who" >&2
      echo "stop that program, or run as root so that the benchmark has a network namespace of its own" >&2
      return 2
    fi
    "$@"
    return
  fi
  unshare --net bash -c '
    set -e
    ip link set lo up
    ip link add kx0 type veth peer name kx1
    ip addr add 10.200.0.1/24 dev kx0
    ip link set kx1 up
    ip link set kx0 multicast on up
    ip route add 224.0.0.0/4 dev kx0 src 10.200.0.1
    exec "$@"' kx-bench-netns "$@"
}

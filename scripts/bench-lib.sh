# What the benchmark scripts share; sourced, never run. It moves to the
# repository's folder and gives:
#   kx_bench_need FILE...   stops (exit 2) unless each file is built
#   kx_bench_work NAME      a new folder in $work, removed on exit
#   kx_bench_on_exit CMD    runs CMD on exit (the last given first)
#   kx_bench_prefix STATE   STATE/prefix as a copy of the template prefix
#                           kept in build/bench-prefix (made once), and a
#                           home with an empty .Xdefaults
# Each run then calls scripts/wine-env.sh with KX_WINE_STATE set to a state of
# its own, which also starts an Xvfb display of its own.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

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

# A new prefix costs a minute on a busy machine: each run's is a copy of the
# template (wine's DLLs, only read, hard-linked).
kx_bench_prefix() {
  local state=$1 template=$root/build/bench-prefix
  if [ ! -f "$template/prefix/.kx-settings-2" ]; then
    KX_WINE_STATE=$template KX_LANES=0 bash "$root/scripts/wine-env.sh" true
  fi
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

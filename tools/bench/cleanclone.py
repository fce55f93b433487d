#!/usr/bin/env python3
"""The clean-clone benchmark (not part of the tests): how long CI's run takes
on a fresh checkout, on the cores given, without the compiler cache, and
where the time goes.

It clones the repository's committed tree into a work folder, runs .ci/run
there under taskset, stamps each line of its output with the seconds since
the start, and samples the given cores' busy share from /proc/stat every few
seconds. At the end it reports:
  - the run's time, its exit code and its summary line;
  - each step: when each build started and ended (the build's own log), and
    when each test suite started and ended (its exit code written);
  - how busy the cores were, over the run and by slice of the run.

Usage: cleanclone.py REPOSITORY CORES OUT   (e.g. . 0,1 build/bench-cleanclone)
OUT keeps the stamped output (run.out), the samples (cpu.tsv) and the report
(report.txt); the clone itself is removed at the end.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import benchkit

# A hang bound on the whole run of .ci/run on two cores, and on git's steps.
RUN_S, GIT_S = 6 * 3600, 600

SAMPLE_S = 5
SLICE_S = 300


def cores_of(cpu_list):
    out = []
    for part in cpu_list.split(","):
        if "-" in part:
            a, b = part.split("-")
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    return out


def read_cpu(cores):
    """(busy, total) jiffies summed over the given cores."""
    busy = total = 0
    with open("/proc/stat") as f:
        for line in f:
            m = re.match(r"cpu(\d+) (.*)", line)
            if not m or int(m.group(1)) not in cores:
                continue
            v = [int(x) for x in m.group(2).split()]
            idle = v[3] + (v[4] if len(v) > 4 else 0)
            t = sum(v[:8])
            busy += t - idle
            total += t
    return busy, total


class Sampler(threading.Thread):
    def __init__(self, cores, start):
        super().__init__(daemon=True)
        self.cores, self.start_at = cores, start
        self.samples = []  # (seconds, busy share over the last sample)
        self.done = threading.Event()

    def run(self):
        last = read_cpu(self.cores)
        while not self.done.wait(SAMPLE_S):
            now = read_cpu(self.cores)
            db, dt = now[0] - last[0], now[1] - last[1]
            if dt > 0:
                self.samples.append((time.monotonic() - self.start_at, db / dt))
            last = now


def ninja_span(build_dir, since, until):
    """(wall seconds, summed job seconds, jobs) from a build's own log, of the
    jobs whose output was written between since and until (seconds since the
    epoch): a folder built in several steps logs each step's job times from
    that step's own start."""
    path = os.path.join(build_dir, ".ninja_log")
    if not os.path.exists(path):
        return None
    first, last, total, jobs = None, 0, 0, 0
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            p = line.split("\t")
            if len(p) < 4:
                continue
            if not since <= int(p[2]) / 1e9 <= until:
                continue
            a, b = int(p[0]), int(p[1])
            first = a if first is None else min(first, a)
            last = max(last, b)
            total += b - a
            jobs += 1
    if first is None:
        return None
    return (last - first) / 1000, total / 1000, jobs


def steps(marks, builds, started):
    """The report's lines for each build and suite, from the run's step lines
    (seconds, text), the clone's build folder and the run's start (time.time()).
    A suite ends when its exit code is written (build/ctest-NAME.rc)."""
    lines = []
    # The PE suites run in the background and tell their start only at
    # the end; each starts when the build it runs has ended.
    # A configuration may be built in several steps (scripts/test.sh); the
    # suite beside it starts when its first step has ended. The steps run one
    # after another, so a step's jobs are those done before the next line.
    ended = {}
    beside = {"win64": "win64", "i686": "win32"}
    for i, (t, mark) in enumerate(marks):
        m = re.match(r"== building (\w+)", mark)
        if m:
            until = marks[i + 1][0] if i + 1 < len(marks) else time.time() - started
            span = ninja_span(os.path.join(builds, m.group(1)), started + t - 1, started + until + 1)
            if span:
                ended.setdefault(m.group(1), t + span[0])
                lines.append("  build %-8s %5.0f-%5.0f  %4.0f s; %d jobs, %.0f s of jobs summed"
                             % (m.group(1), t, t + span[0], span[0], span[2], span[1]))
            continue
        m = re.match(r"== tests: (\w+)( \(ran beside the rest\))?$", mark)
        if m:
            name = m.group(1)
            at = ended.get(beside.get(name, "")) if m.group(2) else t
            rc = os.path.join(builds, "ctest-%s.rc" % name)
            if at is not None and os.path.exists(rc):
                end = os.path.getmtime(rc) - started
                lines.append("  tests %-8s %5.0f-%5.0f  %4.0f s" % (name, at, end, end - at))
    return lines


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    repo, cpu_list, out = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
    cores = cores_of(cpu_list)
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="kx-bench-cleanclone.")
    clone = os.path.join(work, "clone")
    try:
        benchkit.run(["git", "clone", "-q", repo, clone], GIT_S, check=True, stdout=None)
        rev = benchkit.run(["git", "-C", clone, "log", "-1", "--format=%h %s"], GIT_S, check=True).stdout.strip()
        with open("/proc/loadavg") as f:
            load = " ".join(f.read().split()[:3])
        head = ("clean clone: %s, cores %s of %d, load average %s at the start\ntree: %s\n"
                % (time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime()), cpu_list,
                   os.cpu_count(), load, rev))
        print(head, end="", flush=True)
        env = dict(os.environ, CCACHE_DISABLE="1")
        start, started = time.monotonic(), time.time()
        sampler = Sampler(cores, start)
        sampler.start()
        marks = []  # (seconds, line) of the run's own step lines
        summary = ""
        with open(os.path.join(out, "run.out"), "w") as log:
            # Into a file: the wine processes of its tests inherit its output.
            proc = benchkit.start(["taskset", "-c", cpu_list, "bash", ".ci/run"], RUN_S, cwd=clone, env=env,
                                  stderr=subprocess.STDOUT)
            for line in proc.lines():
                t = time.monotonic() - start
                log.write("%d %s" % (t, line))
                if line.startswith("== "):
                    marks.append((t, line.strip()))
                if line.startswith("summary:"):
                    summary = line.strip()
            rc = proc.wait()
        took = time.monotonic() - start
        sampler.done.set()
        sampler.join()
        with open(os.path.join(out, "cpu.tsv"), "w") as f:
            for t, share in sampler.samples:
                f.write("%.0f\t%.3f\n" % (t, share))

        lines = [head.rstrip(), "run: exit %d after %.0f s (%.1f minutes); %s"
                 % (rc, took, took / 60, summary or "no summary line")]
        lines.append("steps (seconds from the start):")
        lines += steps(marks, os.path.join(clone, "build"), started)
        if sampler.samples:
            mean = sum(s for _, s in sampler.samples) / len(sampler.samples)
            lines.append("cores %s busy: %.0f%% over the run" % (cpu_list, 100 * mean))
            slices = {}
            for t, share in sampler.samples:
                slices.setdefault(int(t // SLICE_S), []).append(share)
            for k in sorted(slices):
                v = slices[k]
                lines.append("  %5d-%5d s: %3.0f%% busy" % (k * SLICE_S, (k + 1) * SLICE_S,
                                                          100 * sum(v) / len(v)))
        report = "\n".join(lines) + "\n"
        with open(os.path.join(out, "report.txt"), "w") as f:
            f.write(report)
        print(report, end="")
        return rc
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs a PE build's GoogleTest cases a program at a time.

Much of a PE test case's time is starting wine and the test program (under
the i686 lane's qemu-user most of all), so a program starts once for all of
its batched cases (one --gtest_filter) instead of once per case as ctest
does. A case's verdict is the one its batch gave: a fault that shows only
when cases share a process (state a library keeps between uses, what an
earlier case left behind) fails the suite, and the batch's output of that
case is printed. A case that started and never ended (the program crashed or
ran out of time in it) failed; the cases after it run in a new start of the
program. A case that cannot share its program with others is named in ALONE
with the reason, and runs alone through ctest from the start.

Two ways of running:
  default         the i686 lane: every GoogleTest case is batched. The other
                  tests (fixture set-ups, scripts) go through ctest first, and
                  the programs whose cases take a whole lane run one at a time
                  after the rest.
  --beside-ctest  the win64 suite: only the cases that share a lane with
                  others and need nothing more (no fixture, lock or
                  processors of their own) are batched, in the lane
                  KX_BATCH_LANE names (scripts/wine-env.sh; every test shares
                  one when there are no lanes); every other test runs in one
                  ctest run at the same time, in the lanes ctest hands out.

Usage: batch-tests.py [--beside-ctest] TESTS_JSON NUMBERS BUILD_DIR JOBS [ctest options]
  TESTS_JSON  ctest --show-only=json-v1 of BUILD_DIR
  NUMBERS     comma-separated ctest numbers of the chosen tests
  JOBS        how many programs run at once
Prints ctest's closing line over all chosen tests and exits non-zero when
one of them failed.
"""
import json
import os
import re
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

GTEST_MARK = "--gtest_also_run_disabled_tests"
LANE_SLOTS = 4
# A batch may run this long per case on top of its longest case's limit.
PER_CASE_S = 30
RESULT = re.compile(r"^\[\s+(OK|FAILED|SKIPPED)\s+\] (\S+?)(?: \(\d+ ms\))?$")
STARTED = re.compile(r"^\[ RUN      \] (\S+)$")
# The GoogleTest cases that cannot share a test program's run with other
# cases, each with the reason; they run alone through ctest.
ALONE = {
}
# What ties a test to more than a share of a lane: ctest must run it.
NEEDS_CTEST = ("FIXTURES_REQUIRED", "FIXTURES_SETUP", "FIXTURES_CLEANUP", "RESOURCE_LOCK",
               "PROCESSORS", "RUN_SERIAL", "DEPENDS")


def props_of(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def takes_lane(props):
    return any(r.get(".type") == "lanes" and int(r.get("slots", 0)) >= LANE_SLOTS
               for g in props.get("RESOURCE_GROUPS", []) or []
               for r in g.get("requirements", []))


def gtest_case(test):
    """The case's filter when the test is one GoogleTest case, else None."""
    cmd = test.get("command") or []
    if len(cmd) < 4 or cmd[-1] != GTEST_MARK or not cmd[-2].startswith("--gtest_filter="):
        return None
    return cmd[-2][len("--gtest_filter="):]


def plan(tests, numbers, beside):
    """Splits the chosen tests into ctest-only ones and program batches."""
    alone, batches = [], {}
    for n in numbers:
        test = tests[n - 1]
        props = props_of(test)
        name = gtest_case(test)
        if name is None or name in ALONE or \
                (beside and (takes_lane(props) or any(k in props for k in NEEDS_CTEST))):
            alone.append(n)
            continue
        cmd = test["command"]
        key = (tuple(cmd[:-2]), props.get("WORKING_DIRECTORY", ""),
               tuple(props.get("ENVIRONMENT", []) or []), takes_lane(props))
        batches.setdefault(key, []).append((n, name, float(props.get("TIMEOUT", 120))))
    return alone, batches


def case_outputs(out):
    """Reads a GoogleTest program's output: each started case's lines (from
    its start to its verdict, or to the end when it had none) and verdict."""
    lines, verdict, begun = out.splitlines(), {}, {}
    for i, line in enumerate(lines):
        text = line.strip()
        m = STARTED.match(text)
        if m:
            begun.setdefault(m.group(1), i)
            continue
        m = RESULT.match(text)
        if m and m.group(2) in begun and m.group(2) not in verdict:
            verdict[m.group(2)] = (m.group(1), i)
    outputs = {}
    for name, first in begun.items():
        last = verdict[name][1] if name in verdict else len(lines) - 1
        outputs[name] = "\n".join(lines[first:last + 1])
    return outputs, {name: v[0] for name, v in verdict.items()}


def after_last_verdict(out):
    """What a program printed after its last case's verdict."""
    lines = out.splitlines()
    last = max((i for i, line in enumerate(lines) if RESULT.match(line.strip())), default=-1)
    return "\n".join(lines[last + 1:])


def run_program(key, cases, lane):
    """One start of a test program for the cases; returns its output and
    exit code (-1 when it ran out of time)."""
    cmd, wd, env_list, _ = key
    env = dict(os.environ)
    for item in env_list:
        name, _, value = item.partition("=")
        env[name] = value
    if lane:
        # scripts/wine-run.sh runs a test in the lane ctest's resource
        # allocation names; the batch lane is handed over the same way.
        env.update(CTEST_RESOURCE_GROUP_COUNT="1", CTEST_RESOURCE_GROUP_0="lanes",
                   CTEST_RESOURCE_GROUP_0_LANES=f"id:{lane},slots:1")
    limit = max(c[2] for c in cases) + PER_CASE_S * len(cases)
    # The run scripts bound each wine process; a batch gets the batch's bound.
    env["KX_WINE_TIMEOUT"] = str(int(limit))
    try:
        proc = subprocess.run(list(cmd) + ["--gtest_filter=" + ":".join(c[1] for c in cases),
                                           GTEST_MARK],
                              cwd=wd or None, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=limit + 10)
        return proc.stdout.decode("utf-8", "replace"), proc.returncode
    except subprocess.TimeoutExpired as e:
        return (e.stdout or b"").decode("utf-8", "replace") + "\n(batch ran out of time)\n", -1


def run_batch(key, cases, log_lock, lane):
    """Runs the cases in one start of their program, and in a new start for
    those after a case the program ended in; returns the numbers of the
    cases that passed or were skipped and of those that failed."""
    program = os.path.basename(key[0][-1])
    good, bad, left = [], [], list(cases)
    while left:
        start = time.monotonic()
        out, code = run_program(key, left, lane)
        outputs, verdict = case_outputs(out)
        ended = [c for c in left if c[1] in outputs and c[1] not in verdict]
        failed = [c for c in left if verdict.get(c[1]) == "FAILED"] + ended
        rest = [c for c in left if c[1] not in outputs]
        if not outputs:
            # Not one case started: the program's whole output is the story.
            failed, rest = rest, []
        passed = [c for c in left if verdict.get(c[1]) in ("OK", "SKIPPED")]
        # A program whose every started case has its verdict ends as
        # GoogleTest says: 0, or 1 after a failed case. Any other end came
        # after its cases (static destructors, a DLL's detach, threads left
        # running): each of those cases alone through ctest would fail with
        # it, so all of them fail here.
        unload_fault = bool(outputs) and not ended and code != (1 if failed else 0)
        if unload_fault:
            failed, passed = failed + passed, []
        good += [c[0] for c in passed]
        bad += [c[0] for c in failed]
        with log_lock:
            print(f"batch {program} ({len(left)} cases, {time.monotonic() - start:.1f} s, "
                  f"exit {code}): {len(passed)} passed or skipped, "
                  f"{len(failed)} failed" + (f", {len(rest)} not started" if rest else ""),
                  flush=True)
            if unload_fault:
                print(f"---- {program} ended with exit {code} after its cases had their verdicts"
                      + (" (the batch ran out of time)" if code == -1 else "")
                      + f": a fault at its end; every case of this run fails. Its output after "
                      f"the last verdict:")
                print(after_last_verdict(out).rstrip() or "(none)")
                print(f"---- end of {program}", flush=True)
                failed = [c for c in failed if verdict.get(c[1]) == "FAILED" or c[1] not in verdict]
            for _, name, _ in failed:
                print(f"---- {name} failed in its batch ({program}); its output there:")
                if name in outputs:
                    print(outputs[name])
                    if name not in verdict:
                        print(f"(the program ended in this case: exit {code})"
                              if code != -1 else "(the batch ran out of time in this case)")
                else:
                    print(out.rstrip() or f"(no output; exit {code})")
                print(f"---- end of {name}", flush=True)
        left = rest
    return good, bad


def main():
    args = sys.argv[1:]
    beside = bool(args) and args[0] == "--beside-ctest"
    if beside:
        args = args[1:]
    tests = json.load(open(args[0]))["tests"]
    numbers = [int(n) for n in args[1].split(",") if n]
    build_dir, jobs, extra = args[2], max(1, int(args[3])), args[4:]
    # Without lanes (no network namespaces here) the batches run where every
    # test runs.
    lane = os.environ.get("KX_BATCH_LANE", "") if beside else ""
    alone, batches = plan(tests, numbers, beside)
    lock = threading.Lock()

    def ctest(nums):
        """Runs the tests through ctest, its output passed on line by line;
        returns the numbers of those that failed."""
        if not nums:
            return set()
        proc = subprocess.Popen(["ctest", "--test-dir", build_dir, "-I",
                                 "0,0,0," + ",".join(map(str, sorted(nums)))] + extra,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        # Its hang bound: every test's own limit in a row, and ten minutes.
        bound = sum(float(props_of(tests[n - 1]).get("TIMEOUT", 1500)) for n in nums) + 600
        watchdog = threading.Timer(bound, proc.kill)
        watchdog.start()
        lines = []
        for raw in proc.stdout:
            line = raw.decode("utf-8", "replace")
            lines.append(line)
            with lock:
                sys.stdout.write(line)
                sys.stdout.flush()
        code = proc.wait()
        watchdog.cancel()
        failed = set()
        listing = "".join(lines).split("The following tests FAILED:", 1)
        if len(listing) == 2:
            for line in listing[1].splitlines():
                m = re.match(r"\s*(\d+) - (.+?) \(", line)
                if m:
                    failed.add(int(m.group(1)))
        elif code != 0:
            failed = set(nums)
        return failed

    shared = sorted(((k, v) for k, v in batches.items() if not k[3]),
                    key=lambda kv: -len(kv[1]))
    whole = [(k, v) for k, v in batches.items() if k[3]]
    failed = set()
    for n in numbers:
        name = gtest_case(tests[n - 1])
        if name in ALONE:
            print(f"{name} runs alone: {ALONE[name]}", flush=True)
    beside_run = None
    if beside:
        # The rest runs in ctest's lanes while the batches run in theirs.
        def rest():
            failed.update(ctest(alone))
        beside_run = threading.Thread(target=rest)
        beside_run.start()
    else:
        # Fixture set-ups and non-GoogleTest programs go through ctest first,
        # since batched cases may need what they make.
        failed |= ctest(alone)
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for _, bad in pool.map(lambda kv: run_batch(kv[0], kv[1], lock, lane), shared):
            failed.update(bad)
    # Tests that need the display to themselves run one program at a time.
    for key, cases in whole:
        failed.update(run_batch(key, cases, lock, lane)[1])
    if beside_run:
        beside_run.join()
    total = len(numbers)
    passed = total - len(failed)
    print(f"{100 * passed // max(total, 1)}% tests passed, {len(failed)} tests failed out of {total}")
    for n in sorted(failed):
        print(f"  failed: {tests[n - 1]['name']}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

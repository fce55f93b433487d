#!/usr/bin/env python3
"""Runs the i686 lane's GoogleTest cases a program at a time.

Under qemu-user most of a test case's time is starting wine and the test
program, so the lane starts each program once for all of its chosen cases
(one --gtest_filter) instead of once per case as ctest does. A case the
batch did not report as passed or skipped (a failure, a crash, a batch that
ran out of time) is run again alone through ctest, whose verdict then counts,
so a failing case shows ctest's usual output.

Usage: i686-batch.py TESTS_JSON NUMBERS BUILD_DIR JOBS [ctest options]
  TESTS_JSON  ctest --show-only=json-v1 of BUILD_DIR
  NUMBERS     comma-separated ctest numbers of the chosen tests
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


def props_of(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def takes_lane(props):
    return any(r.get(".type") == "lanes" and int(r.get("slots", 0)) >= LANE_SLOTS
               for g in props.get("RESOURCE_GROUPS", []) or []
               for r in g.get("requirements", []))


def plan(tests, numbers):
    """Splits the chosen tests into ctest-only ones and program batches."""
    alone, batches = [], {}
    for n in numbers:
        test = tests[n - 1]
        cmd = test.get("command") or []
        props = props_of(test)
        if len(cmd) < 4 or cmd[-1] != GTEST_MARK or not cmd[-2].startswith("--gtest_filter="):
            alone.append(n)
            continue
        key = (tuple(cmd[:-2]), props.get("WORKING_DIRECTORY", ""),
               tuple(props.get("ENVIRONMENT", []) or []), takes_lane(props))
        batches.setdefault(key, []).append((n, cmd[-2][len("--gtest_filter="):],
                                            float(props.get("TIMEOUT", 120))))
    return alone, batches


def run_batch(key, cases, log_lock):
    cmd, wd, env_list, _ = key
    env = dict(os.environ)
    for item in env_list:
        name, _, value = item.partition("=")
        env[name] = value
    names = [c[1] for c in cases]
    limit = max(c[2] for c in cases) + PER_CASE_S * len(cases)
    # i686-run.sh bounds each wine process; a batch gets the batch's bound.
    env["KX_WINE_TIMEOUT"] = str(int(limit))
    start = time.monotonic()
    try:
        proc = subprocess.run(list(cmd) + ["--gtest_filter=" + ":".join(names), GTEST_MARK],
                              cwd=wd or None, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=limit + 10)
        out, code = proc.stdout.decode("utf-8", "replace"), proc.returncode
    except subprocess.TimeoutExpired as e:
        out = (e.stdout or b"").decode("utf-8", "replace") + "\n(batch ran out of time)\n"
        code = -1
    verdict = {}
    for line in out.splitlines():
        m = RESULT.match(line.strip())
        if m:
            verdict[m.group(2)] = m.group(1)
    good = [n for n, name, _ in cases if verdict.get(name) in ("OK", "SKIPPED")]
    again = [n for n, name, _ in cases if verdict.get(name) not in ("OK", "SKIPPED")]
    with log_lock:
        program = os.path.basename(cmd[-1])
        print(f"i686 batch {program} ({len(cases)} cases, {time.monotonic() - start:.1f} s, "
              f"exit {code}): {len(good)} passed or skipped, {len(again)} to run alone",
              flush=True)
    return good, again


def main():
    tests = json.load(open(sys.argv[1]))["tests"]
    numbers = [int(n) for n in sys.argv[2].split(",") if n]
    build_dir, jobs, extra = sys.argv[3], max(1, int(sys.argv[4])), sys.argv[5:]
    alone, batches = plan(tests, numbers)
    lock = threading.Lock()

    def ctest(nums):
        if not nums:
            return set()
        res = subprocess.run(["ctest", "--test-dir", build_dir, "-I",
                              "0,0,0," + ",".join(map(str, sorted(nums)))] + extra,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        out = res.stdout.decode("utf-8", "replace")
        sys.stdout.write(out)
        sys.stdout.flush()
        failed = set()
        names = {tests[n - 1]["name"]: n for n in nums}
        listing = out.split("The following tests FAILED:", 1)
        if len(listing) == 2:
            for line in listing[1].splitlines():
                m = re.match(r"\s*(\d+) - (.+?) \(", line)
                if m:
                    failed.add(int(m.group(1)))
        elif res.returncode != 0:
            failed = set(names.values())
        return failed

    # Fixture set-ups and non-GoogleTest programs go through ctest first,
    # since batched cases may need what they make.
    failed = ctest(alone)
    shared = sorted(((k, v) for k, v in batches.items() if not k[3]),
                    key=lambda kv: -len(kv[1]))
    whole = [(k, v) for k, v in batches.items() if k[3]]
    again = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for _, rerun in pool.map(lambda kv: run_batch(kv[0], kv[1], lock), shared):
            again += rerun
    # Tests that need the display to themselves run one program at a time.
    for key, cases in whole:
        again += run_batch(key, cases, lock)[1]
    if again:
        print(f"i686: running {len(again)} cases alone", flush=True)
        failed |= ctest(again)
    total = len(numbers)
    passed = total - len(failed)
    print(f"{100 * passed // max(total, 1)}% tests passed, {len(failed)} tests failed out of {total}")
    for n in sorted(failed):
        print(f"  failed: {tests[n - 1]['name']}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

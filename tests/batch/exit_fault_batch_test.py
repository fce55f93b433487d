#!/usr/bin/env python3
"""The batch runner fails a PE test program that crashes at its end.

exit_fault_tests.exe's cases pass; one of them leaves a write through a null
pointer for the program's end. Run as the PE suites run it (through the
build's emulator, scripts/wine-run.sh), ctest fails that case alone, and the
batch runner fails every case of the batch, naming the program and its exit
code; a batch of the cases that leave no fault passes.
Usage: exit_fault_batch_test.py SOURCE_ROOT EMULATOR PROGRAM
"""
import json
import pathlib
import subprocess
import sys
import tempfile

root, emulator, program = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
name = pathlib.Path(program).name
FAULT = "ExitFault.PassesAndLeavesAFaultForTheEnd"


def register(d, names):
    with open(pathlib.Path(d) / "CTestTestfile.cmake", "w") as f:
        for case in names:
            f.write(f'add_test([=[{case}]=] "{emulator}" "{program}" "--gtest_filter={case}" '
                    f'"--gtest_also_run_disabled_tests")\n'
                    f"set_tests_properties([=[{case}]=] PROPERTIES TIMEOUT 120)\n")


def run(cmd):
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    return proc.returncode, proc.stdout.decode("utf-8", "replace")


def batch(names):
    """The runner's verdict over the cases, as scripts/batch-suite.sh runs it."""
    with tempfile.TemporaryDirectory() as d:
        register(d, names)
        listing = pathlib.Path(d) / "tests.json"
        code, out = run(["ctest", "--test-dir", d, "--show-only=json-v1"])
        listing.write_text(out)
        count = len(json.loads(out)["tests"])
        return run([sys.executable, str(root / "scripts/batch-tests.py"), str(listing),
                    ",".join(str(n) for n in range(1, count + 1)), d, "1"])


bad = 0


def check(what, ok, out):
    global bad
    if ok:
        print(f"ok: {what}")
    else:
        bad += 1
        print(f"FAILED: {what}\n{out}")


with tempfile.TemporaryDirectory() as d:
    register(d, [FAULT])
    code, out = run(["ctest", "--test-dir", d, "--output-on-failure"])
check("ctest fails the case that leaves the fault, run alone", code != 0, out)

code, out = batch(["ExitFault.Passes", FAULT])
check("the batch with the fault fails both its cases, naming the program and its exit code",
      code != 0 and "0 passed or skipped, 2 failed" in out
      and f"---- {name} ended with exit " in out and f"---- {name} ended with exit 0 " not in out
      and "  failed: ExitFault.Passes\n" in out and f"  failed: {FAULT}" in out, out)

code, out = batch(["ExitFault.Passes"])
check("the batch without it passes", code == 0 and "0 tests failed out of 1" in out, out)
sys.exit(1 if bad else 0)

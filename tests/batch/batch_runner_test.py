#!/usr/bin/env python3
"""The batch runner gives each case the verdict of its batch.

A case that fails only because an earlier case ran in the same process fails
the suite, with the batch's output of it; a case the program ended in fails
and the cases after it still run; a program that crashes at its end fails
the cases of that run; a case the ALONE table names runs alone; the options
that choose tests choose the batched cases.
Usage: batch_runner_test.py SOURCE_ROOT FIXTURE_PROGRAM
"""
import importlib.util
import json
import pathlib
import subprocess
import sys
import tempfile

root, fixture = pathlib.Path(sys.argv[1]), sys.argv[2]
runner = root / "scripts/batch-tests.py"

# Runs the runner as scripts/batch-suite.sh does, with ALONE as given.
LOADER = """import importlib.util, sys
spec = importlib.util.spec_from_file_location("batch_tests", sys.argv[1])
tests = importlib.util.module_from_spec(spec)
spec.loader.exec_module(tests)
tests.ALONE.update(dict(a.split("=", 1) for a in sys.argv[2].split(";") if a))
sys.argv = [sys.argv[1]] + sys.argv[3:]
sys.exit(tests.main())
"""

# The fixture's own exit when it faults at its end, as this build has it: a
# signal's number natively, the sanitizer's exit code under AddressSanitizer.
FAULT_EXIT = subprocess.run([str(fixture), "--gtest_filter=Exit.PassesAndLeavesAFaultForTheEnd"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120).returncode
if FAULT_EXIT == 0:
    print("FAILED: the fixture made to fault at its end exits 0")
    sys.exit(1)

# (what it shows, cases in their order, cases ALONE names, failed cases,
#  texts the output holds)
CASES = [
    ("a case that fails only after another case ran in its process fails the suite",
     ["Shared.FirstLeavesItsMark", "Shared.SecondFindsNoMark"], [],
     ["Shared.SecondFindsNoMark"],
     ["---- Shared.SecondFindsNoMark failed in its batch (batch_fixture)",
      "an earlier case in this process left its mark"]),
    ("the case the program ended in fails and the cases after it run",
     ["Shared.FirstLeavesItsMark", "Ends.TheProgram", "Ends.AfterTheEnd"], [],
     ["Ends.TheProgram"],
     ["(the program ended in this case: exit 3)", "1 passed or skipped, 0 failed"]),
    ("a program that crashes at its end after its cases passed fails each of them, named with "
     "its exit code",
     ["Shared.FirstLeavesItsMark", "Exit.PassesAndLeavesAFaultForTheEnd"], [],
     ["Shared.FirstLeavesItsMark", "Exit.PassesAndLeavesAFaultForTheEnd"],
     ["0 passed or skipped, 2 failed", f"---- batch_fixture ended with exit {FAULT_EXIT} after its cases "
      "had their verdicts: a fault at its end"]),
    ("a case the table names runs alone from the start",
     ["Shared.FirstLeavesItsMark", "Shared.SecondFindsNoMark"], ["Shared.SecondFindsNoMark"],
     [], ["Shared.SecondFindsNoMark runs alone: checks a fresh process"]),
]



def register(d, names):
    with open(pathlib.Path(d) / "CTestTestfile.cmake", "w") as f:
        for name in names:
            # Started as the PE suites start a program: through a runner.
            f.write(f'add_test([=[{name}]=] "/usr/bin/env" "{fixture}" "--gtest_filter={name}" '
                    f'"--gtest_also_run_disabled_tests")\n'
                    f"set_tests_properties([=[{name}]=] PROPERTIES TIMEOUT 60)\n")


bad = 0
for what, names, alone, want_failed, texts in CASES:
    with tempfile.TemporaryDirectory() as d:
        register(d, names)
        listing = pathlib.Path(d) / "tests.json"
        listing.write_bytes(subprocess.run(["ctest", "--test-dir", d, "--show-only=json-v1"],
                                           check=True, stdout=subprocess.PIPE, timeout=120).stdout)
        count = len(json.loads(listing.read_text())["tests"])
        table = ";".join(f"{n}=checks a fresh process" for n in alone)
        proc = subprocess.run([sys.executable, "-c", LOADER, str(runner), table, str(listing),
                               ",".join(str(n) for n in range(1, count + 1)), d, "1"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    out = proc.stdout.decode("utf-8", "replace")
    failed = sorted(line.split("failed: ", 1)[1] for line in out.splitlines()
                    if line.startswith("  failed: "))
    wrong = []
    if failed != sorted(want_failed):
        wrong.append(f"failed {failed}, expected {sorted(want_failed)}")
    if (proc.returncode != 0) != bool(want_failed):
        wrong.append(f"exit {proc.returncode}")
    wrong += [f"no {t!r} in the output" for t in texts if t not in out]
    if wrong:
        bad += 1
        print(f"FAILED: {what}: " + "; ".join(wrong) + "\n" + out)
    else:
        print(f"ok: {what}")
    if "-v" in sys.argv[3:]:
        print(out)
# The options that choose tests choose the batched cases too, through
# scripts/batch-suite.sh; -I, which the runner uses itself, is refused.
# (what it shows, options, exit code, texts the output holds)
CHOICES = [
    ("-R runs only the cases it names", ["-R", "^Shared[.]First"], 0,
     ["1 cases", "0 tests failed out of 1"]),
    ("-E leaves out the cases it names", ["-E", "^Ends[.]|Second"], 0,
     ["0 tests failed out of 1"]),
    ("-I is refused", ["-I", "1,1"], 2, ["-I is not supported here"]),
]
for what, options, want_code, texts in CHOICES:
    with tempfile.TemporaryDirectory() as d:
        register(d, ["Shared.FirstLeavesItsMark", "Shared.SecondFindsNoMark", "Ends.TheProgram",
                     "Ends.AfterTheEnd"])
        proc = subprocess.run(["bash", str(root / "scripts/batch-suite.sh"), d] + options,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    out = proc.stdout.decode("utf-8", "replace")
    wrong = ([f"exit {proc.returncode}, expected {want_code}"] if proc.returncode != want_code else []) + \
        [f"no {t!r} in the output" for t in texts if t not in out]
    if wrong:
        bad += 1
        print(f"FAILED: {what}: " + "; ".join(wrong) + "\n" + out)
    else:
        print(f"ok: {what}")
sys.exit(1 if bad else 0)

#!/usr/bin/env python3
"""One busy process beside a stress run (scripts/test.sh --stress N --busy K):
it spins a processor and writes over a few hundred megabytes again and again,
as other work on the machine does, until the process that started it ends
(however it ends) or its time runs out.
Usage: busy-load.py PARENT_PID [MEGABYTES] [SECONDS]
"""
import ctypes
import os
import signal
import sys
import time

parent = int(sys.argv[1])
size = int(sys.argv[2] if len(sys.argv) > 2 else 256) << 20
limit = float(sys.argv[3] if len(sys.argv) > 3 else 8 * 3600)
CHUNK = 1 << 20


def started(pid):
    """The process's start time, or None when it is gone (a later process
    may take its number)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[19]
    except (OSError, IndexError):
        return None


# Killed with the parent, even when the parent is killed outright.
ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
birth = started(parent)
if os.getppid() != parent or birth is None:
    sys.exit(0)
memory = bytearray(size)
end = time.monotonic() + limit
fill, n = 0, 0
while time.monotonic() < end and started(parent) == birth:
    fill = (fill + 1) & 0xFF
    block = bytes([fill]) * CHUNK
    for off in range(0, size, CHUNK):
        memory[off:off + CHUNK] = block
    spin = time.monotonic() + 0.2
    while time.monotonic() < spin:
        n = (n * 1103515245 + 12345) & 0x7FFFFFFF

"""What the Python benchmarks share (benchlive, sentovabench, soak, cutanswers,
korvexstart): the figure line judged against its target with the machine's
load beside it, the host's view of a wine prefix's processes (/proc), the
program folders of Korvex and Sentova, and the recorder simulator started
and asked through its control port; every process they start, with a time
bound (`start`, `run`)."""
import glob
import os
import shutil
import socket
import subprocess
import tempfile
import time

WINE = "/usr/lib/wine/wine64"
HZ = os.sysconf("SC_CLK_TCK")

# The figure line, as tools/bench/figure.h prints it for the PE benchmarks.
BOUNDS = {"under": lambda v, t: v < t, "at most": lambda v, t: v <= t, "at least": lambda v, t: v >= t}
_missed = []


def load():
    """The first figure of /proc/loadavg."""
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def loads():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def figure(what, value, unit, bound, target, fmt="{:.2f}", detail=""):
    """Prints "  WHAT: VALUE UNIT (target BOUND TARGET UNIT): met|missed, load L"; None is "none in time"."""
    met = value is not None and BOUNDS[bound](value, target)
    if not met:
        _missed.append(what)
    shown = "none in time" if value is None else f"{fmt.format(value)} {unit}"
    print(f"  {what}: {shown}{detail} (target {bound} {target:g} {unit}): {'met' if met else 'missed'}, "
          f"load {load()}", flush=True)
    return met


def info(what, text):
    """A figure with no target of its own, for comparison."""
    print(f"  {what}: {text} (no target), load {load()}", flush=True)


def missed():
    return list(_missed)


# The host's view of the processes of a wine prefix.

def prefix_processes(prefix, exclude_self=True):
    """{pid: comm} of the processes whose environment holds WINEPREFIX=prefix
    (wine's, wineserver, and the native ones started inside the prefix's environment)."""
    entry = ("WINEPREFIX=" + prefix).encode()
    found = {}
    for d in os.listdir("/proc"):
        if not d.isdigit() or (exclude_self and int(d) == os.getpid()):
            continue
        try:
            with open(f"/proc/{d}/environ", "rb") as f:
                if entry not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{d}/comm") as f:
                found[int(d)] = f.read().strip()
        except OSError:
            pass
    return found


def pids_of(word, prefix):
    """The prefix's processes whose command line holds `word`."""
    found = []
    for pid in prefix_processes(prefix):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmd = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if word in cmd:
            found.append(pid)
    return found


def _stat_fields(path):
    with open(path) as f:
        return f.read().rsplit(")", 1)[1].split()


def cpu_ticks(pid):
    """utime + stime of a process, 0 once it is gone."""
    try:
        fields = _stat_fields(f"/proc/{pid}/stat")
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return 0


def parent(pid):
    try:
        return int(_stat_fields(f"/proc/{pid}/stat")[1])
    except (OSError, IndexError, ValueError):
        return None


def thread_ticks(pid):
    """utime + stime of each thread of pid: {tid: (name, ticks)}."""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for t in tids:
        try:
            with open(f"/proc/{pid}/task/{t}/stat") as f:
                stat = f.read()
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            fields = stat.rsplit(")", 1)[1].split()
            out[int(t)] = (name, int(fields[11]) + int(fields[12]))
        except (OSError, ValueError, IndexError):
            pass
    return out


def resident_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for row in f:
                if row.startswith("VmRSS:"):
                    return int(row.split()[1])
    except OSError:
        pass
    return 0


def host_sample(pid):
    """Resident memory, open files and processor time of a process as the host sees them; None once it is gone."""
    try:
        fds = len(os.listdir(f"/proc/{pid}/fd"))
        ticks = cpu_ticks(pid)
        rss = resident_kb(pid)
    except OSError:
        return None
    return {"rss_kb": str(rss), "fds": str(fds), "host_cpu_ms": str(ticks * 1000 // HZ)}


# Program folders beside the build, never in it.

def copy_program(bin_dir, folder, files):
    """FILES of the bin folder and its Languages folder, copied into a program folder."""
    os.makedirs(os.path.join(folder, "Languages"), exist_ok=True)
    for f in files:
        shutil.copy2(os.path.join(bin_dir, f), folder)
    for f in glob.glob(os.path.join(bin_dir, "Languages", "*.lng")):
        shutil.copy2(f, os.path.join(folder, "Languages"))


def korvex_program(bin_dir, folder, book):
    """Korvex.exe and its DLLs in `folder`, with `book` as its Korvex.xml."""
    copy_program(bin_dir, folder, ["Korvex.exe"] + [f for f in os.listdir(bin_dir) if f.lower().endswith(".dll")])
    with open(os.path.join(folder, "Korvex.xml"), "w") as f:
        f.write(book)


def host_xml(name, ip, port, channels, x=40, y=50):
    rows = "".join(f'    <channel Name="Camera {c + 1}" ChannelState="1" CirclePlay="1" MonitorState="0" AlarmRecord="0" '
                   f'AlarmRecordTime="30" CoordinateX="{10 * c + 10}" CoordinateY="20"/>\n' for c in range(channels))
    return (f'  <Host Name="{name}" IP="{ip}" Port="{port}" Password="" Admin="" num="{channels}" map="True" '
            f'CoordinateX="{x}" CoordinateY="{y}">\n{rows}  </Host>\n')


def book_xml(hosts, osd=15):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<HostBook Name="Bench" DisconnectTime="0" AutoReconnect="0" '
            f'VideoFormat="0" OSD="{osd}" ThirdSoft="" map="">\n{"".join(hosts)}</HostBook>\n')


def sentova_program(bin_dir, folder, port):
    """Sentova in `folder`, listening on UDP `port`, logging into folder/Sentova."""
    os.makedirs(os.path.join(folder, "Sentova"))
    copy_program(bin_dir, folder, ["Sentova.exe", "language.dll", "Alarm.wav"])
    with open(os.path.join(folder, "Sentova", "settings.xml"), "w", newline="\n") as f:
        f.write(f'<?xml version="1.0" encoding="utf-8"?>\n<settings>\n\t<UDPPort>{port}</UDPPort>\n'
                "\t<ScrollCounts>5</ScrollCounts>\n\t<StartWhenRun>1</StartWhenRun>\n</settings>\n")


def free_udp_port():
    """A free UDP port in the range Sentova takes from its settings (1024..9999)."""
    first = os.getpid() % 8976
    for k in range(8976):
        port = 1024 + (first + k) % 8976
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            s.bind(("", port))
            return port
        except OSError:
            continue
        finally:
            s.close()
    raise SystemExit("no free UDP port from 1024 to 9999")


def alarm_source(k):
    """The address the alarm sender gives its recorder k (from=127.0.1.1 spread=N)."""
    n = 1 + k
    return f"127.0.{1 + n // 256}.{n % 256}"


# Processes, each with a time bound.

class BoundPassed(subprocess.TimeoutExpired):
    """A process ran past its bound (and was killed)."""

    def __str__(self):
        return f"{os.path.basename(str(self.cmd))} ran past its bound of {self.timeout:g} s"


class Bounded:
    """A process started with a time bound of LIMIT seconds: past it, it is
    killed and a wait on it or a read of its output raises BoundPassed. What
    it prints goes to a file, never to a pipe: wine's own processes (the
    desktop's explorer.exe, started by a program's first window) inherit the
    program's handles and hold a pipe open long after the program ended.
    stdout: "file" (read with lines, readline, output), or DEVNULL; stderr:
    None (the caller's), DEVNULL, STDOUT (into the same file) or "file" (one
    of its own, `errors`)."""

    def __init__(self, cmd, limit, stdout="file", stderr=None, stdin=None, **kw):
        self.cmd, self.limit = list(cmd), limit
        self.name = os.path.basename(str(self.cmd[1] if os.path.basename(str(self.cmd[0])).startswith("wine")
                                         and len(self.cmd) > 1 else self.cmd[0]))
        self.deadline = time.monotonic() + limit
        self._files = {}
        for which, how in (("out", stdout), ("err", stderr)):
            if how == "file":
                fd, path = tempfile.mkstemp(prefix="kx-bench-out-")
                os.close(fd)
                # The program writes at the end of the file, whatever is read.
                self._files[which] = (path, open(path, "ab"), open(path, "rb"))
        out = self._files["out"][1] if "out" in self._files else stdout
        err = self._files["err"][1] if "err" in self._files else stderr
        self._pos = 0
        self.proc = subprocess.Popen(self.cmd, stdin=stdin, stdout=out, stderr=err, **kw)
        for _, writer, _ in self._files.values():
            writer.close()
        self.stdin, self.pid = self.proc.stdin, self.proc.pid

    @property
    def returncode(self):
        return self.proc.returncode

    def poll(self):
        return self.proc.poll()

    def terminate(self):
        self.proc.terminate()

    def kill(self):
        self.proc.kill()

    def _passed(self):
        if time.monotonic() < self.deadline:
            return False
        self.proc.kill()
        self.proc.wait()
        raise BoundPassed(self.name, self.limit)

    def wait(self, timeout=None):
        """Like Popen.wait, and never past the bound."""
        left = self.deadline - time.monotonic()
        if timeout is not None and timeout < left:
            return self.proc.wait(timeout=timeout)
        try:
            return self.proc.wait(timeout=max(0.0, left))
        except subprocess.TimeoutExpired:
            self._passed()
            raise

    def readline(self):
        """The next whole line it printed ("" once it has ended and all is read)."""
        reader = self._files["out"][2]
        while True:
            ended = self.proc.poll() is not None
            reader.seek(self._pos)
            line = reader.readline()
            if line.endswith(b"\n") or ended:
                self._pos += len(line)
                return line.decode("utf-8", "replace")
            self._passed()
            time.sleep(0.005)

    def lines(self):
        while True:
            line = self.readline()
            if not line:
                return
            yield line

    def output(self, which="out"):
        """All it printed so far (or into its own stderr file)."""
        with open(self._files[which][0], "rb") as f:
            return f.read().decode("utf-8", "replace")

    def errors(self):
        return self.output("err")

    def close(self):
        for path, _, reader in self._files.values():
            reader.close()
            try:
                os.unlink(path)
            except OSError:
                pass
        self._files = {}

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass


def start(cmd, limit, **kw):
    """The process, started with a bound of LIMIT seconds (Bounded)."""
    return Bounded(cmd, limit, **kw)


def run(cmd, limit, check=False, stdout="file", stderr=None, **kw):
    """subprocess.run with a bound of LIMIT seconds; the output read from a
    file (Bounded). Past the bound it raises BoundPassed."""
    p = Bounded(cmd, limit, stdout=stdout, stderr=stderr, **kw)
    try:
        code = p.wait()
        out = p.output() if stdout == "file" else None
        err = p.errors() if stderr == "file" else None
    finally:
        p.close()
    if check and code != 0:
        raise subprocess.CalledProcessError(code, cmd, out, err)
    return subprocess.CompletedProcess(cmd, code, out, err)


class Recsim:
    """The native recorder simulator, started with ARGS and a control port of
    its own; `ready` holds the words of its first line (port=..., control=...)."""

    def __init__(self, path, args=(), exit_after=900):
        # It ends itself after exit_after seconds; the bound is a minute past that.
        self.proc = start([path, "--control", "0", "--exit-after", str(exit_after)] + list(args), exit_after + 60,
                          stderr=subprocess.DEVNULL)
        self.proc.deadline = min(self.proc.deadline, time.monotonic() + 60)
        line = self.proc.readline()
        self.proc.deadline = time.monotonic() + exit_after + 60
        self.ready = dict(x.split("=", 1) for x in line.split() if "=" in x)
        if "control" not in self.ready:
            self.stop()
            raise RuntimeError(f"the simulator did not start: {line.strip() or 'nothing said'}")
        self.control = int(self.ready["control"])
        self.port = int(self.ready.get("port", "0"))

    def ask(self, line, timeout=60):
        with socket.create_connection(("127.0.0.1", self.control), timeout=timeout) as s:
            s.sendall((line + "\n").encode())
            answer = b""
            while not answer.endswith(b"\n"):
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
        return answer.decode(errors="replace").strip()

    def count(self, tokens):
        r = self.ask("count " + tokens)
        return int(r[3:]) if r.startswith("ok ") else -1

    def done(self, reply):
        ident = reply.split("id=")[1].split()[0]
        r = self.ask(f"count alarm-done id={ident}")
        return r.startswith("ok ") and int(r[3:]) > 0

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except (subprocess.TimeoutExpired, BoundPassed):
            self.proc.kill()
            self.proc.proc.wait()
        self.proc.close()


def wait_for(cond, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while not cond():
        if time.monotonic() > deadline:
            return False
        time.sleep(step)
    return True

"""The Linux end of a DOS world's serial line, for the real-transfer
scenarios: a TCP server on 127.0.0.1, on a port the system picks (runs side
by side never meet), that the world's COM port connects to as it starts
(dos_run.null_modem), and a list of steps played on it in a thread:

    line = serial_line.Line([serial_line.Answer(),
                             serial_line.Run(["rx", "-c", "IN.BIN"], folder),
                             serial_line.Answer()])
    r = dos_run.run(..., settings={"serial": {"serial1": dos_run.null_modem(line.port)}})
    line.finish()          # the steps' outcome, after the world has ended
    line.runs[0].status    # lrzsz's exit status, None if it did not end

Answer waits for PORTCHK.COM's "#PORTCHK#" and answers with ANSWER. Run
starts an lrzsz program (Debian's sx, rx, sb, rb) in a folder with its
standard input and output on the line, as socat's EXEC would, and waits for
it to end; kill_after kills it once that many bytes have crossed. lrzsz's
receivers say their first 'C' once and again only after 14 s, and the
driver starts listening some time after the line is there: until the DOS
side says anything, a receiver's first words are said again every quarter
second. They also throw away what arrives before they first speak, so what
DOS says before then waits. relay() is that loop between the line and a
program, which demo/linux_end.py uses too.
"""

import os
import select
import socket
import subprocess
import threading
import time

TOKEN = b"#PORTCHK#"
ANSWER = b"K"
ACCEPT_S = 60
STEP_S = 120
REPEAT_S = 0.25


class Answer:
    def __init__(self):
        self.answered = False


class Run:
    """fed: bytes DOS said before the program started, given to it first;
    said_for_it: a first word the line said on its behalf, not said again."""

    def __init__(self, command, folder, kill_after=None, receiver=False, fed=b"",
                 said_for_it=b""):
        self.command, self.folder, self.kill_after = list(command), folder, kill_after
        self.receiver, self.fed, self.said_for_it = receiver, fed, said_for_it
        self.status = None
        self.killed = False
        self.seconds = 0.0
        self.to_dos = self.from_dos = 0
        self.stderr = b""


class Line:
    def __init__(self, steps):
        self.steps = list(steps)
        self.runs = [s for s in self.steps if isinstance(s, Run)]
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.port = self.server.getsockname()[1]
        self.problem = None
        self._seen = b""          # what DOS said since the last answer
        self._ended = threading.Event()
        self._thread = threading.Thread(target=self._play, daemon=True)
        self._thread.start()

    def finish(self, timeout_s=10):
        """Waits for the steps to end (the world has ended by now); returns
        None or why the line did not play its steps."""
        self._ended.set()
        self._thread.join(timeout_s)
        self.server.close()
        for run in self.runs:
            if run.status is None and getattr(run, "proc", None):
                run.proc.kill()
        return self.problem

    def _play(self):
        self.server.settimeout(ACCEPT_S)
        try:
            conn, _ = self.server.accept()
        except OSError:
            self.problem = "the world never connected to the line"
            return
        with conn:
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            try:
                for step in self.steps:
                    if isinstance(step, Answer):
                        self._answer(conn, step)
                    else:
                        self._run(conn, step)
                    if self.problem:
                        break
                # Whatever else DOS says is read, so the world never waits on us.
                while not self._ended.is_set() and self._read(conn, 0.1) is not None:
                    pass
            except OSError as why:
                self.problem = "the line failed: %s" % why

    def _read(self, conn, timeout_s):
        """Bytes from DOS (b"" if none came in time), None once it hung up."""
        ready, _, _ = select.select([conn], [], [], timeout_s)
        if not ready:
            return b""
        return receive(conn) or None

    def _answer(self, conn, step):
        deadline = time.monotonic() + STEP_S
        while TOKEN not in self._seen:
            data = self._read(conn, 0.1)
            if data is None or time.monotonic() > deadline or self._ended.is_set():
                self.problem = "PORTCHK's request never came"
                return
            self._seen += data
        self._seen = self._seen[self._seen.index(TOKEN) + len(TOKEN):]
        conn.sendall(ANSWER)
        step.answered = True

    def _run(self, conn, step):
        self._seen = b""

        def heard(data):
            self._seen = (self._seen + data)[-len(TOKEN) * 2:]
        if not self._ended.is_set():
            self.problem = relay(conn, step, heard, self._ended.is_set)


def receive(conn):
    """What DOS said; b"" once it has hung up (an emulator that ends with
    bytes unread resets the connection)."""
    try:
        return conn.recv(65536)
    except ConnectionResetError:
        return b""


def _give(proc, data):
    if not data:
        return
    try:
        proc.stdin.write(data)
        proc.stdin.flush()
    except (BrokenPipeError, ValueError):
        pass


def relay(conn, step, heard=None, ending=lambda: False):
    """Runs step's program with its input and output on the line until it
    ends; heard(bytes) sees what DOS says meanwhile. Returns None, or why
    the run did not end as a program's run should."""
    step.proc = proc = subprocess.Popen(step.command, cwd=step.folder, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    start = time.monotonic()
    out, first, said_at = proc.stdout.fileno(), b"", start
    problem = None
    _give(proc, step.fed)
    dropped = step.said_for_it
    # lrzsz's receivers throw away what came before they first speak: what
    # DOS says before then waits, as if they had been listening.
    held, said = b"", False
    # PORTCHK's request means the DOS side's program has ended: what the
    # program says after it (a receiver's late 'C', its cancel reply) is
    # not passed on, so that PORTCHK hears only its answer.
    tail, dos_done = b"", False
    while True:
        if time.monotonic() - start > STEP_S or ending():
            problem = "%s did not end" % step.command[0]
            proc.kill()
            break
        ready, _, _ = select.select([conn, out], [], [], 0.05)
        if conn in ready:
            data = receive(conn)
            if not data:
                # DOS may end at once after its last answer (the end of a
                # YMODEM batch): the program has it, and ends by itself
                # once its input ends, or is killed below.
                problem = "the world hung up during %s" % step.command[0]
                break
            step.from_dos += len(data)
            tail = (tail + data)[-2 * len(TOKEN):]
            dos_done = dos_done or TOKEN in tail
            if heard:
                heard(data)
            if step.receiver and not said:
                held += data
                data = b""
            _give(proc, data)
        if out in ready:
            data = os.read(out, 65536)
            if not data:
                break
            while dropped and data[:1] == dropped:
                data = data[1:]
            if data:
                dropped = b""
            said = True
            if step.from_dos == 0:
                first += data
            step.to_dos += len(data)
            if not dos_done:
                conn.sendall(data)
            if held:
                _give(proc, held)
                held = b""
        now = time.monotonic()
        if step.receiver and step.from_dos == 0 and first and now - said_at >= REPEAT_S and not dos_done:
            conn.sendall(first)
            said_at = now
        if step.kill_after is not None and not step.killed \
                and step.to_dos + step.from_dos >= step.kill_after:
            proc.kill()
            step.killed = True
    try:
        proc.stdin.close()
    except OSError:
        pass
    try:
        step.status = proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
    step.stderr = proc.stderr.read()
    step.seconds = time.monotonic() - start
    return problem

"""The other end of the demo's serial line: this machine, with Debian's
lrzsz. A TCP server on 127.0.0.1, on a port the system picks, that COM2 of
DOSBox (its nullmodem) or of QEMU (a socket) connects to as it starts.

While DOS says nothing, it asks for a file with YMODEM's 'C' once a second
(the stand-in host takes those). When DOS answers with a block (BRINDEXT
/U, slot D), rb receives the batch into FOLDER; when DOS asks with a 'C' of
its own (BRINDEXT /D, slot D), sb sends FOLDER's FROMLNX.TXT. Then it waits
again, until DOS hangs up.

    python3 demo/linux_end.py FOLDER     prints the port, then serves
"""

import select
import socket
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "lib"))
import serial_line  # noqa: E402

SENT = "FROMLNX.TXT"
NAK = b"\x15"
ASK_S = 1.0


class End:
    def __init__(self, folder, say=lambda line: print(line, file=sys.stderr)):
        self.folder, self.say = Path(folder), say
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.port = self.server.getsockname()[1]

    def serve(self):
        """Until the world hangs up (or never connects)."""
        self.server.settimeout(60)
        try:
            conn, _ = self.server.accept()
        except OSError:
            return
        finally:
            self.server.close()
        with conn:
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            while True:
                first = self._wait(conn)
                if first is None:
                    return
                if first[:1] in (b"C", NAK):
                    run = serial_line.Run(["sb", SENT], self.folder, fed=first)
                    before = None
                else:
                    # The 'C' that rb says first has been said for it.
                    run = serial_line.Run(["rb", "-y"], self.folder, fed=first, said_for_it=b"C")
                    before = self._files()
                problem = serial_line.relay(conn, run)
                self._tell(run, before)
                if problem and "hung up" in problem:
                    return

    def _wait(self, conn):
        """What DOS says first, asking for a file meanwhile; None once it
        has hung up."""
        while True:
            ready, _, _ = select.select([conn], [], [], ASK_S)
            if ready:
                return serial_line.receive(conn) or None
            conn.sendall(b"C")

    def _files(self):
        return {p.name: p.stat().st_mtime_ns for p in self.folder.iterdir() if p.is_file()}

    def _tell(self, run, before):
        if before is None:
            what = "sent %s to DOS" % SENT
        else:
            new = sorted(n for n, t in self._files().items() if before.get(n) != t)
            what = "received %s from DOS" % (", ".join(new) or "nothing")
        how = "done" if run.status == 0 else "failed (%s %s)" % (run.command[0], run.status)
        self.say("linux end: %s in %s: %s" % (what, self.folder, how))


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    end = End(argv[1])
    print(end.port, flush=True)
    end.serve()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

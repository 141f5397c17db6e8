"""Runs a program as a shell with job control runs a foreground job: in a
process group of its own that holds the terminal, so that Ctrl-C and
Ctrl-Z reach it alone and a stop signal stops it (a group without a parent
in the session, as under a bare `sh -c`, is never stopped).

    python3 job.py PROGRAM [ARGUMENT ...]

Waits for the program's end, not its stops, and exits with its code, or
128 and the signal that ended it.
"""

import os
import signal
import sys


def main(argv):
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # taking the terminal from the background
        os.tcsetpgrp(0, os.getpid())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.execv(argv[1], argv[1:])
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    _, status = os.waitpid(pid, 0)
    os.tcsetpgrp(0, os.getpgrp())
    return os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

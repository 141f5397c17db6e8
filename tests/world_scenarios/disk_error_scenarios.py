"""What a real DOS shows and DOSBox cannot: critical errors where BRINDEXT.COM
touches a disk, keys typed ahead of its DOS calls, Ctrl-C typed ahead with
BREAK=ON. FreeDOS in QEMU: DOSBox has no drive without a disk, no
write-protected disk, and its DOS neither raises INT 24h nor checks for
Ctrl-C; there only the typed-ahead keys run (EVERY_WORLD below).

B: is a floppy drive with no disk in it, or a write-protected disk. Each
case starts on a blank screen, and SCRSAVE.COM keeps the screen the program
left. Wherever the program touches a disk, the user must never see DOS's
"Abort, Retry, Ignore, Fail?" over its windows, and the program must end
with its windows gone and its files intact:
  - BRINDEXT.DAT looked for along a PATH that names the empty drive;
  - the save of setup mode with the current directory on a write-protected
    disk (the program's box says "Disk write-protected"; Y leaves without
    saving, exit code 5);
  - the file prompt's pattern, and the picker, on the empty drive (no files,
    exit code 2);
  - the overwrite check of a name on the empty drive (nothing started,
    exit code 2).

The driver on the empty drive keeps DOS's routing: the critical error of
BRINDEXT's own EXEC goes to the handler in force before the run
(CRITREC.COM's "later" entry, which answers Fail), so that a user with a
floppy driver still gets DOS's Retry; then the DOS error box, exit code 2.

Keys typed ahead (into the BIOS's buffer, where DOS's Ctrl-C check sees
them) before the picker's and the overwrite check's DOS calls reach the
program, BREAK=ON or not; Ctrl-C typed ahead of the save with BREAK=ON
must not end the program with its windows up or the file damaged.

    python3 tests/world_scenarios/disk_error_scenarios.py BUILD_DIR [--world freedos]
"""

import shutil
import struct
import sys
import tempfile
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import built  # noqa: E402
import config_images as images  # noqa: E402
import dos_run  # noqa: E402
import harness  # noqa: E402
import scenario_file  # noqa: E402
import screen_dump  # noqa: E402

HERE = Path(__file__).resolve().parent
TRANSFER_DAT = HERE.parent / "scenarios" / "data" / "transfer.dat"
AHEAD = 0xFFFE  # KEYFEED: the next word goes into the BIOS's buffer
DOS_PROMPT_WORDS = ("Abort", "Retry", "Ignore", "Fail?")
# What only the program's windows draw: their frames and the menus' title.
WINDOW_MARKS = ("┌", "╘", "═", "│", "Brindlecom")
EXIT_NOTHING_STARTED = 2
EXIT_NOT_SAVED = 5
# QEMU's processor time, in which a case takes about 3 s (DOSBox's limit is
# the wall clock's).
TIMEOUT_S = {"freedos": 7}
DOSBOX_TIMEOUT_S = 30

def keys(text, ahead=None):
    """The words of a key list; ahead=(index, key): that key typed ahead
    just before the index-th word is given to the program."""
    words = scenario_file.parse_keys(text)
    if ahead:
        at, key = ahead
        words[at:at] = [AHEAD] + scenario_file.parse_keys(key)
    return words


class Run:
    """One run of BRINDEXT.COM: its screens, its end, C: and B: after it."""

    def __init__(self, tools, tail, words, files=None, env=None, host=True, cwd=None,
                 floppy=None, read_only=False, before=(), break_on=False):
        files = dict(files or {})
        files.update({n: tools[n] for n in ("BRINDEXT.COM", "KEYFEED.COM", "HOSTSTUB.COM",
                                            "SCRSAVE.COM", "CRITOUT.COM", "CRITREC.COM")})
        # Every program by its path: the runner would look for it along a
        # PATH that names the empty drive, and meet DOS's prompt there.
        commands = ["C:\\BLANK.COM", "C:\\KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP"]
        commands += ["C:\\" + c for c in before]
        if host:
            commands.append("C:\\HOSTSTUB.COM 2 S7E1 2400")
        if cwd:
            commands.append(cwd)
        self.program = len(commands)
        commands += [("C:\\BRINDEXT.COM " + tail).strip(), "C:", "C:\\SCRSAVE.COM", "C:\\CRITOUT.COM"]
        files["BLANK.COM"] = built.program("BLANK.COM")
        self.r = dos_run.run(commands, files=files, env=env, settings=dos_run.SERIAL_PORTS,
                             timeout_s=TIMEOUT_S.get(dos_run.default_world, DOSBOX_TIMEOUT_S),
                             floppy=floppy, floppy_read_only=read_only,
                             autoexec=["BREAK ON"] if break_on else None,
                             runner_files={"KEYS.BIN": scenario_file.key_bytes(words)})
        self.code = self.r.exit_codes[self.program]
        self.screens = [screen_dump.read(p) for p in sorted(self.r.runner_dir.glob("SNAP0*.BIN"))]
        out = self.r.runner_dir / "SCREEN.OUT"
        self.end = screen_dump.Screen(out.read_bytes()) if out.exists() else None

    def problem(self, code=None, files=None):
        """Why the run is not what every case wants (and its own code and
        C: files, when given), or None."""
        if self.r.problem():
            return self.r.problem()
        for n, screen in enumerate(self.screens + ([self.end] if self.end else []), 1):
            shown = [w for w in DOS_PROMPT_WORDS if any(w in row for row in screen.text)]
            if shown:
                return "DOS's prompt (%s) on screen %d" % (", ".join(shown), n)
        if self.end is None:
            return "no screen after the program"
        left = [m for m in WINDOW_MARKS if any(m in row for row in self.end.text)]
        if left:
            return "the program's windows are still on the screen (%s)" % " ".join(left)
        if code is not None and self.code != code:
            return "exit code %r, want %d" % (self.code, code)
        for name, want in (files or {}).items():
            path = self.r.folder / name
            got = path.read_bytes() if path.exists() else None
            if got != want:
                return "%s is %s" % (name, "absent" if got is None else "%d bytes, not as it was"
                                     % len(got) if want is not None else "there")
        return None


def case_dat_along_path(tools):
    # C:\ has no BRINDEXT.DAT; PATH names the empty B: before C:\TOOLS.
    dat = images.lettered()
    run = Run(tools, "", keys("snap, Esc, Esc, Esc, Esc"), files={"TOOLS/BRINDEXT.DAT": dat},
              env={"PATH": "B:\\;C:\\TOOLS"}, host=False)
    return run.problem(0, {"TOOLS/BRINDEXT.DAT": dat}), run.r


def case_save_write_protected(tools, scratch):
    disk = Path(tempfile.mkdtemp(prefix="floppy-", dir=scratch))
    dat = images.lettered()
    (disk / "BRINDEXT.DAT").write_bytes(dat)
    # Esc leaves the menu and saves; the box that says why the save failed
    # takes Y: leave without saving.
    run = Run(tools, "", keys('snap, Esc, snap, "y"'), host=False, cwd="B:",
              floppy=disk, read_only=True)
    problem = run.problem(EXIT_NOT_SAVED)
    if not problem and not any("Disk write-protected" in row for row in run.screens[-1].text):
        problem = "the failed save's box does not say \"Disk write-protected\""
    if not problem and (disk / "BRINDEXT.DAT").read_bytes() != dat:
        problem = "B:\\BRINDEXT.DAT changed on a write-protected disk"
    return problem, run.r


def case_pattern(tools, pattern):
    # Slot C asks for a name and checks it; nothing matches on the empty B:,
    # and N to "try another pattern?" gives up.
    run = Run(tools, "/U", keys('"c", "%s", Enter, snap, "n", Esc, "n", Esc' % pattern),
              files={"BRINDEXT.DAT": TRANSFER_DAT.read_bytes(), "XFER.EXE": tools["CHILD.COM"]})
    return run.problem(EXIT_NOTHING_STARTED, {"CHILD.OUT": None}), run.r


def case_pattern_after_failure(tools):
    # The critical error of the first pattern is the call's alone: the next
    # pattern, which matches nothing on C:, gets the question, not the box.
    run = Run(tools, "/U", keys('"c", "B:*.ZIP", Enter, snap, Enter, "y", F1, "ZIPS\\NONE*.ZIP", '
                                'Enter, snap, "n", Esc, "n", Esc'),
              files={"BRINDEXT.DAT": TRANSFER_DAT.read_bytes(), "XFER.EXE": tools["CHILD.COM"],
                     "ZIPS/A.ZIP": b"PK"})
    problem = run.problem(EXIT_NOTHING_STARTED, {"CHILD.OUT": None})
    if not problem and len(run.screens) != 2:
        problem = "%d snapshots, want 2" % len(run.screens)
    if not problem:
        first, second = ("".join(s.text) for s in run.screens)
        if "Press any key to continue" not in first:
            problem = "no critical-error box for B:*.ZIP"
        elif "There were no files found." not in second or "Press any key" in second:
            problem = "the second pattern did not get the question alone: %r" % second.split()
    return problem, run.r


def case_overwrite(tools):
    run = Run(tools, "/D", keys('"c", "B:NEWS.TXT", Enter, snap, "n", Esc, "n", Esc'),
              files={"BRINDEXT.DAT": TRANSFER_DAT.read_bytes(), "XFER.EXE": tools["CHILD.COM"]})
    return run.problem(EXIT_NOTHING_STARTED, {"CHILD.OUT": None}), run.r


def case_driver_on_empty_drive(tools):
    config = images.table(images.record(b"Floppy driver", b"B:\\XFER.COM %B"))
    run = Run(tools, "/U", keys("Enter, snap, Enter"), files={"BRINDEXT.DAT": config},
              before=["CRITREC.COM"])
    problem = run.problem(EXIT_NOTHING_STARTED)
    if problem:
        return problem, run.r
    record = run.r.runner_dir / "CRITREC.OUT"
    problem = "CRITOUT.COM did not run"
    if record.exists():
        name, started, later = struct.unpack("<8sHH", record.read_bytes())
        problem = None if name == b"CRITREC\0" and started == 0 and later >= 1 else \
            "CRITREC's calls through started, later: %d, %d; want 0 and some" % (started, later)
    if not problem and not any("Press any key to continue" in row
                               for s in run.screens for row in s.text):
        problem = "no DOS error box after the failed load"
    return problem, run.r


def case_ahead_of_picker(tools, break_on):
    # Down typed ahead of the picker's search is the picker's first key: with
    # the two after it the bar goes from Last Page to the second file (the
    # first, were it lost).
    files = {"BRINDEXT.DAT": TRANSFER_DAT.read_bytes(), "XFER.EXE": tools["CHILD.COM"],
             "ZIPS/A.ZIP": b"PK", "ZIPS/B.ZIP": b"PK"}
    words = keys('"c", "zips\\*.zip", Enter, Down, Down, Enter', ahead=(11, "Down"))
    run = Run(tools, "/U", words, files=files, break_on=break_on)
    problem = run.problem(0)
    out = run.r.folder / "CHILD.OUT"
    if not problem:
        tail = out.read_bytes()[1:out.read_bytes()[0] + 1] if out.exists() else b""
        problem = None if tail.upper().endswith(b"ZIPS\\B.ZIP") else "the driver's tail %r" % tail
    return problem, run.r


def case_ahead_of_overwrite(tools, break_on):
    # Y typed ahead of the overwrite check answers its warning.
    files = {"BRINDEXT.DAT": TRANSFER_DAT.read_bytes(), "XFER.EXE": tools["CHILD.COM"],
             "NEWS.TXT": b"old"}
    run = Run(tools, "/D", keys('"c", "NEWS.TXT", Enter', ahead=(9, '"y"')), files=files,
              break_on=break_on)
    problem = run.problem(0, {"NEWS.TXT": b"old"})
    if not problem and not (run.r.folder / "CHILD.OUT").exists():
        problem = "the driver did not run"
    return problem, run.r


def case_ctrl_c_ahead_of_save(tools):
    # The menu's Esc saves; Ctrl-C waits in the buffer through the save's DOS
    # calls. The program may go on or end, but with its windows gone and the
    # file whole, and nothing of the save left behind.
    dat = images.lettered()
    run = Run(tools, "", keys("Esc, Esc, Esc", ahead=(0, "Ctrl-C")), files={"BRINDEXT.DAT": dat},
              host=False, break_on=True)
    ended_by_break = run.r.timed_out and "Terminate batch file" in run.r.log
    if ended_by_break:
        # DOS ended the program at the Ctrl-C, and FreeCOM asks whether to go
        # on with the batch: the screen as the run timed out is the one the
        # program left.
        shown = run.r.log.rpartition("(the screen at the timeout)")[2]
        left = [m for m in WINDOW_MARKS + DOS_PROMPT_WORDS if m in shown]
        problem = "ended by Ctrl-C with %s on the screen" % " ".join(left) if left else None
        got = (run.r.folder / "BRINDEXT.DAT").read_bytes()
        if not problem and got != dat:
            problem = "BRINDEXT.DAT is %d bytes, not as it was" % len(got)
    else:
        problem = run.problem(files={"BRINDEXT.DAT": dat})
    leftovers = sorted(p.name for p in run.r.folder.iterdir() if p.name not in ("BRINDEXT.DAT",)
                       and p.suffix.upper() != ".COM")
    if not problem and leftovers:
        problem = "left in C: %s" % leftovers
    return problem, run.r


# The cases that need no empty drive, write-protected disk or DOS that checks
# for Ctrl-C, and so run in every world (DOSBox's DOS never looks at the
# keyboard: there they show what the program does alone).
EVERY_WORLD = {"ahead-picker", "ahead-picker-break", "ahead-overwrite"}


def in_world(name, check):
    def run():
        if dos_run.default_world != "freedos" and name not in EVERY_WORLD:
            raise harness.Skip("DOSBox has no empty drive, no write-protected disk, no "
                                  "critical errors and no Ctrl-C check of its own")
        return check()
    return run


def main():
    build = dos_run.program_dir(sys.argv, ["BRINDEXT.COM", "KEYFEED.COM", "HOSTSTUB.COM",
                                              "CHILD.COM", "CRITREC.COM"])
    scratch = Path(tempfile.mkdtemp(prefix="brindext-disk-errors-"))
    try:
        tools = {n: (build / n).read_bytes() for n in ("BRINDEXT.COM", "KEYFEED.COM",
                                                         "HOSTSTUB.COM", "CHILD.COM", "CRITREC.COM")}
        tools.update({name: built.program(name) for name in ("SCRSAVE.COM", "CRITOUT.COM")})
        cases = [
            ("dat", "BRINDEXT.DAT along a PATH that names an empty drive",
             lambda: case_dat_along_path(tools)),
            ("save", "setup mode's save on a write-protected disk",
             lambda: case_save_write_protected(tools, scratch)),
            ("pattern", "the file prompt's pattern B:*.ZIP on an empty drive",
             lambda: case_pattern(tools, "B:*.ZIP")),
            ("picker", "the picker on an empty drive (B:)", lambda: case_pattern(tools, "B:")),
            ("pattern-after", "a pattern that matches nothing after one on an empty drive: "
             "the question, not the box", lambda: case_pattern_after_failure(tools)),
            ("overwrite", "the overwrite check of B:NEWS.TXT on an empty drive",
             lambda: case_overwrite(tools)),
            ("driver", "a driver on an empty drive: its critical error to the handler in force "
             "before, then the DOS error box", lambda: case_driver_on_empty_drive(tools)),
            ("ahead-picker", "Down typed ahead of the picker's search",
             lambda: case_ahead_of_picker(tools, False)),
            ("ahead-picker-break", "Down typed ahead of the picker's search, BREAK=ON",
             lambda: case_ahead_of_picker(tools, True)),
            ("ahead-overwrite", "Y typed ahead of the overwrite check, BREAK=ON",
             lambda: case_ahead_of_overwrite(tools, True)),
            ("ctrl-c", "Ctrl-C typed ahead of the save, BREAK=ON",
             lambda: case_ctrl_c_ahead_of_save(tools)),
        ]
        return harness.run_cases([(title, in_world(name, check))
                                     for name, title, check in cases])
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

"""Runs brindext in tmux as a person would: keys by send-keys, the screen by
capture-pane (text, and attributes through -e), the cursor from tmux.

    python3 tests/terminal/terminal_scenarios.py BUILD_DIR [NAME ...] [--keep]

Three tables:
  - the screen scenarios (tests/scenarios/*.scn) of BRINDEXT that a terminal
    can type: the same expected screens and files as in DOSBox and on the
    sim; a `display hercules` one runs with NO_COLOR, which gives the
    monochrome display, and is compared as bold, reverse and blink. In a
    transfer scenario brindext is a dry run: the program and tail it
    prints must be what CHILD.OUT holds from the real run;
  - the terminal's own cases (colours, sizes, signals, Esc, locales, a
    fault of the simulated PC, and the folder under it: a full disk, a
    FIFO and a link named BRINDEXT.DAT, host names DOS cannot hold);
  - bad --host values, each with its one-line error.

brindext draws on a tmux pane of its own server (tmux_pane.py).
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "lib"))
sys.path.insert(0, str(HERE.parents[1] / "scripts"))
import config_images  # noqa: E402
import harness  # noqa: E402
import release  # noqa: E402
import scenario_file  # noqa: E402
from tmux_pane import (COLUMNS, KEY_TIMEOUT_S, ROWS, UTF8, Pane, colour_codes, paste,  # noqa: E402
                       process_state, screen_problems, screen_text, tmux_key, tty_modes,
                       type_keys, wait_for)

SCENARIOS = HERE.parent / "scenarios"
AFTER = "AFTER/"  # where a scenario's `after` lines write, after the program

# ---- The scenarios in the terminal ------------------------------------------------


def host_option(words):
    """HOSTSTUB's words "2 S7E1 2400" as --host's COM2:2400,7E1; None without settings."""
    w = words.upper().split()
    port = "2" if "2" in w else "1"
    setting = next((i for i, x in enumerate(w) if re.fullmatch(r"S[5-8][NOEMS][12]", x)), None)
    if "BAD" in w or setting is None:
        return None
    return "COM%s:%s,%s" % (port, w[setting + 1], w[setting][1:])


def why_not_typed(s):
    """Why a scenario cannot run in the terminal, or None."""
    if s.program != "BRINDEXT":
        return "a test program"
    if s.env:
        return "sets the DOS environment"
    if s.screen is not None:
        return "starts on a screen that DOS's TYPE left"
    if s.host is not None and host_option(s.host) is None:
        return "a host --host cannot place"
    if any(w != scenario_file.MARKER and tmux_key(w) is None for w in s.keys):
        return "a key no terminal types"
    return None


def fill_folder(folder, files, exist_ok=False):
    folder.mkdir(exist_ok=exist_ok)
    for name, content in files.items():
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        (folder / name).write_bytes(content)


def folder_files(folder):
    return {p.relative_to(folder).as_posix().upper(): p.read_bytes()
            for p in folder.rglob("*") if p.is_file()}


def dry_run_report(text):
    """{"program": ..., "tail": ...} from brindext's dry-run lines."""
    out = {}
    for line in text.splitlines():
        name, _, value = line.partition(": ")
        if name in ("program", "tail", "port afterwards"):
            out[name] = value
    return out


def child_tail(record):
    """The text of the tail that CHILD.OUT recorded."""
    return record[1:1 + record[0]].decode("cp437")


def transfer_problems(s, report):
    """The dry run's report against what the child recorded in the real run."""
    out = []
    want = s.expected_files.get("CHILD.OUT")
    program = report.get("program", "(no program line)")
    if want is None:
        if "CHILD.OUT" in s.expected_files and not program.startswith("none"):
            out.append("dry run: %s, want no program run" % program)
        return out
    if not any(program.upper().replace("\\", "/").endswith(c) for c in s.children):
        out.append("dry run: program %s, want one of %s" % (program, ", ".join(s.children)))
    tail = child_tail(want)
    got = report.get("tail", "")
    if got != '"%s" (%d characters)' % (tail, len(tail)):
        out.append('dry run: tail %s, want "%s" (%d characters)' % (got, tail, len(tail)))
    # No driver ran, so the port is as --host set it, speed and all.
    port = report.get("port afterwards")
    if port != host_option(s.host):
        out.append("dry run: port afterwards %s, want %s" % (port, host_option(s.host)))
    return out


def run_scenario(path, build, keep, env=None):
    s = scenario_file.parse(path)
    why = why_not_typed(s)
    if why:
        raise harness.Skip(why)
    for name in s.children:
        s.files[name] = b"\xC3"  # a dry run only looks the program up
    workdir = Path(tempfile.mkdtemp(prefix="brindext-tmux-%s-" % path.stem))
    folder = workdir / "c"
    fill_folder(folder, s.files)
    args = ["--folder", str(folder)]
    if s.host is not None:
        args += ["--host", host_option(s.host)]
    args += s.tail.split()
    mono = s.display == "hercules"
    pane = Pane(workdir, build, args, dict({"NO_COLOR": "1"} if mono else {}, **(env or {})))
    problems = []
    try:
        problems += run_keys(pane, s, mono)
        # A program that waits for a key after the last one has had its time.
        waiting = not pane.wait_end(timeout_s=0.5 if s.expected_end == "waiting" else KEY_TIMEOUT_S)
        problems += ending_problems(s, pane, waiting)
        files = folder_files(folder)
        for name, want in sorted(s.expected_files.items()):
            if name == "CHILD.OUT" or name.startswith(AFTER):
                continue  # no driver runs in a dry run, nor the shell's lines after it
            got = files.get(name)
            if got != want:
                problems.append("file %s: %s, want %s" % (
                    name, "absent" if got is None else "%d bytes" % len(got),
                    "absent" if want is None else "%d bytes" % len(want)))
        if s.host is not None and pane.ended():
            problems += transfer_problems(s, dry_run_report((workdir / "out").read_text()))
    finally:
        pane.close()
    return finish(problems, workdir, keep)


def finish(problems, workdir, keep):
    """The case's outcome; its folder stays when it failed or was asked for."""
    if problems or keep:
        print("  (kept %s)" % workdir, flush=True)
    else:
        shutil.rmtree(workdir, ignore_errors=True)
    return "\n  " + "\n  ".join(problems) if problems else None


def run_keys(pane, s, mono):
    problems = []
    if not pane.wait_idle(0):
        return ["brindext did not start (%s)" % err_text(pane)]
    snap = 0
    for word in s.keys:
        if pane.ended():
            problems.append("brindext ended with keys left")
            break
        if word == scenario_file.MARKER:
            snap += 1
            expected = s.screens.get(snap)
            if expected:
                rows, cursor = pane.capture()
                lines = screen_problems(expected, rows, cursor, mono)
                problems += ["snap %d differs:" % snap] + ["    " + x for x in lines] if lines else []
            continue
        if not pane.send(word):
            problems.append("no idle after key %d (%s)" % (pane.given, err_text(pane)))
            break
    return problems


def err_text(pane):
    err = pane.workdir / "err"
    return (err.read_text().strip() if err.exists() else "") or "no message"


def ending_problems(s, pane, waiting):
    out = []
    if s.expected_end == "waiting":
        if not waiting:
            out.append("ended with code %s, want waiting for a key" % pane.exit_code())
    elif not pane.ended():
        out.append("still running after the last key")
    else:
        want = int(s.expected_end.split()[1]) if s.expected_end else 0
        if pane.exit_code() != want:
            out.append("exit %s, want %d (%s)" % (pane.exit_code(), want, err_text(pane)))
        out += pane.restored_problems()
    return out

# ---- The terminal's own cases -------------------------------------------------------


def scenario(name):
    return scenario_file.parse(SCENARIOS / name)


def start(build, workdir, files, args=(), env=None, size=(COLUMNS, ROWS), job=False):
    folder = workdir / "c"
    fill_folder(folder, files)
    return Pane(workdir, build, ["--folder", str(folder)] + list(args), env or {}, size, job), folder


def case_monochrome(env):
    """The monochrome scenario in colours' absence: no colour code at all."""
    def run(build, workdir):
        s = scenario("setup_hercules.scn")
        pane, folder = start(build, workdir, s.files, env=env)
        try:
            out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
            rows, cursor = pane.capture()
            out += screen_problems(s.screens[1], rows, cursor, mono=True)
            if colour_codes(pane):
                out.append("colour codes %s on a monochrome terminal" % sorted(colour_codes(pane)))
            pane.send(0x1071)  # q
            out += [] if pane.wait_end() and pane.exit_code() == 0 else ["q did not end it"]
            return out
        finally:
            pane.close()
    return run


def case_resize(build, workdir):
    """60x20 shows a one-line notice; at 80x25 the screen is drawn whole."""
    s = scenario("setup_quit_q.scn")
    pane, folder = start(build, workdir, s.files, size=(60, 20))
    try:
        out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
        rows, _ = pane.capture()
        text = ["".join(c.char for c in row).rstrip() for row in rows[:20]]
        want = ["BRINDEXT needs an 80x25 terminal; this one is 60x20.",
                "Enlarge the window, or press Ctrl-C to end."]
        if text[:2] != want or any(text[2:]):
            out.append("at 60x20: %r, want only %r" % (text[:3], want))
        pane.tmux("resize-window", "-x", "80", "-y", "25")
        deadline, lines = time.time() + KEY_TIMEOUT_S, ["never redrawn"]
        while lines and time.time() < deadline:
            time.sleep(0.05)
            lines = screen_problems(s.screens[1], *pane.capture(), mono=False)
        out += lines
        pane.send(0x1071)
        out += [] if pane.wait_end() and pane.exit_code() == 0 else ["q did not end it"]
        return out
    finally:
        pane.close()


def left_alone(pane, folder, files):
    """What brindext left wrong in the terminal once it ended, and the
    folder, which must still hold `files` and nothing else."""
    out = pane.restored_problems()
    if folder_files(folder) != files:
        out.append("the folder changed: %s" % sorted(folder_files(folder)))
    return out


def fixture():
    return {"BRINDEXT.DAT": (SCENARIOS / "data" / "lettered.dat").read_bytes()}


def case_signal(build, workdir):
    """SIGTERM in the middle of an edit: terminal restored, file untouched."""
    files = fixture()
    pane, folder = start(build, workdir, files)
    try:
        out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
        for word in scenario_file.parse_keys('"c", F1, "Zmodem"'):
            pane.send(word)
        pid = pane.brindext_pid()
        if pid is None:
            return out + ["no brindext process"]
        os.kill(pid, 15)
        if not pane.wait_end():
            return out + ["still running after SIGTERM"]
        if pane.exit_code() != 128 + 15:
            out.append("exit %s, want %d" % (pane.exit_code(), 128 + 15))
        out += left_alone(pane, folder, files)
        return out
    finally:
        pane.close()


def send_alt(pane, key):
    """Alt with `key` as tmux types it (Esc, then the key, in one write):
    one key for the program; True when it has been dealt with."""
    pane.tmux("send-keys", "M-" + key)
    pane.given += 1
    return pane.wait_idle(pane.given)


ALT_KEYS = ("x", "X", "1", "F1")


def alt_keys_do_nothing(pane, where):
    """Alt-x, Alt-X, Alt-1 and Alt-F1 leave the screen as it was and the
    program running: no dialog acts on Alt keys, and none is Esc."""
    before = screen_text(pane)
    for key in ALT_KEYS:
        taken = send_alt(pane, key)
        if pane.ended():
            return ["%s: Alt-%s ended the run with exit %s" % (where, key, pane.exit_code())]
        if not taken:
            return ["%s: Alt-%s did not come as one key" % (where, key)]
    return [] if screen_text(pane) == before else ["%s: the screen changed after Alt keys: %r"
                                                   % (where, screen_text(pane)[:12])]


def case_escape(build, workdir):
    """A lone Esc leaves the form for the menu; Esc and a key typed together
    are Alt with it (how a terminal sends Alt), which does nothing, in the
    form and on the menu: the program runs on, and q then quits."""
    files = fixture()
    pane, folder = start(build, workdir, files)
    try:
        out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
        menu = screen_text(pane)
        type_keys(pane, '"c"')  # the form of slot C
        out += alt_keys_do_nothing(pane, "the form")
        pane.send(0x011B)  # a lone Esc
        if screen_text(pane) != menu:
            out.append("a lone Esc did not come back to the menu")
        out += alt_keys_do_nothing(pane, "the menu")
        pane.send(0x1071)  # q
        if not pane.wait_end() or pane.exit_code() != 0:
            out.append("q: exit %s, want 0" % pane.exit_code())
        return out + left_alone(pane, folder, files)
    finally:
        pane.close()


def case_alt_at_file_prompt(build, workdir):
    """Alt keys at a dry run's file prompt neither end the line nor start
    the driver; Enter then does, with the name as typed."""
    files = dict(transfer_fixture(), **{"XFER.EXE": b"\xC3", "A.ZIP": b"PK"})
    pane, folder = start(build, workdir, files, args=["--host", "COM2:2400,7E1", "/U"])
    try:
        out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
        type_keys(pane, '"c", "a.zip"')
        out += alt_keys_do_nothing(pane, "the file prompt")
        type_keys(pane, "Enter")
        if not pane.wait_end() or pane.exit_code() != 0:
            out.append("Enter: exit %s, want 0" % pane.exit_code())
        tail = dry_run_report((workdir / "out").read_text()).get("tail", "")
        if ' a.zip"' not in tail:
            out.append("tail %s, want the name a.zip" % tail)
        return out + left_alone(pane, folder, files)
    finally:
        pane.close()


def case_c_locale(build, workdir):
    """In the C locale every glyph is an ASCII stand-in; ASCII stays itself."""
    s = scenario("setup_quit_q.scn")
    pane, folder = start(build, workdir, s.files, env={"LANG": "C", "LC_ALL": "C"})
    try:
        out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
        rows, _ = pane.capture()
        for r, row in enumerate(rows):
            for col, (cell, want) in enumerate(zip(row, s.screens[1].text[r])):
                if ord(cell.char) >= 0x80 or (" " <= want <= "~" and cell.char != want):
                    out.append("row %d column %d: %r for %r" % (r, col, cell.char, want))
                    break
        if len(out) > 3:
            out = out[:3] + ["..."]
        pane.send(0x1071)
        out += [] if pane.wait_end() and pane.exit_code() == 0 else ["q did not end it"]
        return out
    finally:
        pane.close()


def case_fault(build, workdir):
    """A fault of the simulated PC as the save creates its fresh file: the
    terminal restored, the message, exit code 70, the old file intact."""
    files = fixture()
    pane, folder = start(build, workdir, files, args=["--sim-fault", "5B"])
    try:
        out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
        for word in scenario_file.parse_keys('"c", F1, "Zmodem", Esc, "q"'):
            if not pane.send(word):
                break
        if not pane.wait_end() or pane.exit_code() != 70:
            out.append("exit %s, want 70" % pane.exit_code())
        want = "brindext: the simulated PC stopped: fault injected at DOS function 5Bh"
        if err_text(pane) != want:
            out.append("message %r, want %r" % (err_text(pane), want))
        out += left_alone(pane, folder, files)
        return out
    finally:
        pane.close()


def case_read_only_file(build, workdir):
    """A BRINDEXT.DAT without write permission: the edit, Quit, the box that
    names the file and says why; N, the permission given, Quit saves (exit
    0); in a second run Y leaves without saving (exit 5). The terminal is
    put back and the file holds what each run left."""
    out = []
    lettered = fixture()["BRINDEXT.DAT"]
    edited = config_images.with_name(lettered, 2, b"Edited")
    for n, (answer, code, want) in enumerate((("n", 0, edited), ("y", 5, lettered))):
        run_dir = workdir / str(n)
        run_dir.mkdir()
        pane, folder = start(build, run_dir, fixture())
        data = folder / "BRINDEXT.DAT"
        data.chmod(0o444)
        try:
            out += [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
            for word in scenario_file.parse_keys('"c", F1, "Edited", Esc, "q"'):
                pane.send(word)
            rows, _ = pane.capture()
            text = ["".join(c.char for c in row) for row in rows]
            box = [text[9][6:42], text[10][7:22], text[12][7:20]]
            if box != [" The protocols could not be saved to", "C:\\BRINDEXT.DAT", "Access denied"]:
                out.append("%s: the box shows %r" % (answer, box))
            pane.send(0x3100 | ord(answer) if answer == "n" else 0x1500 | ord(answer))
            if answer == "n":
                data.chmod(0o644)
                pane.send(0x1071)  # q
            if not pane.wait_end() or pane.exit_code() != code:
                out.append("%s: exit %s, want %d" % (answer, pane.exit_code(), code))
            mode = data.stat().st_mode & 0o7777
            if mode != (0o644 if answer == "n" else 0o444):
                out.append("%s: the file's mode is %o" % (answer, mode))
            data.chmod(0o644)
            out += ["%s: %s" % (answer, why) for why in left_alone(pane, folder, {"BRINDEXT.DAT": want})]
        finally:
            pane.close()
    return out


def case_two_saves(build, workdir):
    """Two brindext on one folder, each renaming its own slot, quit at once:
    each saves or is told (Y then leaves it with 5), and the folder ends
    with BRINDEXT.DAT alone, holding one of the two tables whole."""
    files = fixture()
    tables = []
    for slot, name in ((2, b"First"), (3, b"Second")):
        tables.append(config_images.with_name(files["BRINDEXT.DAT"], slot, name))
    folder = workdir / "c"
    fill_folder(folder, files)
    panes = []
    out = []
    try:
        for n, keys in enumerate(('"c", F1, "First", Esc', '"d", F1, "Second", Esc')):
            run_dir = workdir / str(n)
            run_dir.mkdir()
            pane = Pane(run_dir, build, ["--folder", str(folder)], {})
            panes.append(pane)
            out += [] if pane.wait_idle(0) else ["%d: no start: %s" % (n, err_text(pane))]
            for word in scenario_file.parse_keys(keys):
                pane.send(word)
        for pane in panes:
            pane.send(0x1071, wait=False)  # q, both at once
        for n, pane in enumerate(panes):
            if not pane.wait_end(2):
                pane.send(0x1579)  # told: Y leaves without saving
            if not pane.wait_end() or pane.exit_code() not in (0, 5):
                out.append("%d: exit %s, want 0 or 5" % (n, pane.exit_code()))
            out += ["%d: %s" % (n, why) for why in pane.restored_problems()]
        left = folder_files(folder)
        if sorted(left) != ["BRINDEXT.DAT"] or left["BRINDEXT.DAT"] not in tables:
            out.append("the folder holds %s%s" % (sorted(left), "" if sorted(left) != ["BRINDEXT.DAT"]
                                                   else ", BRINDEXT.DAT neither table"))
        saved = [pane.exit_code() == 0 for pane in panes]
        if left.get("BRINDEXT.DAT") in tables and not saved[tables.index(left["BRINDEXT.DAT"])]:
            out.append("BRINDEXT.DAT holds the table of the run that was told it was not saved")
        return out
    finally:
        for pane in panes:
            pane.close()


def case_standard_output(build, workdir):
    """What the program writes to DOS's standard output reaches the
    terminal's once the screen is left: the usage for /?, the no-host line
    for /U without --host, the line for a host at a speed BRINDEXT does not
    know; with their exit codes, the folder untouched."""
    out = []
    for n, (args, code, want) in enumerate((
            (["/?"], 0, "BRINDEXT %s: external file-transfer protocols" % release.build_version(build)),
            (["/U"], 1, "BRINDEXT: the communications program is not loaded.\n"),
            (["--host", "COM2:14400,8N1", "/U"], 1,
             "BRINDEXT: COM2 runs at a speed BRINDEXT does not know (divisor 8).\n"))):
        files = fixture()
        run_dir = workdir / str(n)
        run_dir.mkdir()
        pane, folder = start(build, run_dir, files, args=args)
        try:
            if not pane.wait_end() or pane.exit_code() != code:
                out.append("%s: exit %s, want %d" % (args[0], pane.exit_code(), code))
            printed = (run_dir / "out").read_text()
            # With --host the dry run's report follows, the port untouched.
            rest = "port afterwards: COM2:14400,8N1\n" if "--host" in args else ""
            if not printed.startswith(want) or "\r" in printed or \
                    (code == 1 and not (printed == want if not rest else printed.endswith(rest))):
                out.append("%s: printed %r, want %r" % (args[0], printed[:80], want))
            out += ["%s: %s" % (args[0], why) for why in left_alone(pane, folder, files)]
        finally:
            pane.close()
    return out


def case_eight_colours(build, workdir):
    """TERM=screen has 8 colours: bright foregrounds come as bold, and the
    screens are the scenario's still."""
    problems = run_scenario(SCENARIOS / "setup_rename.scn", build, False, {"TERM": "screen"})
    return [problems] if problems else []


def case_term_fallback(term):
    """TERM unset or naming no terminfo entry: an ANSI terminal of 8
    colours, on which a whole scenario runs as on TERM=screen."""
    def run(build, workdir):
        problems = run_scenario(SCENARIOS / "setup_rename.scn", build, False, {"TERM": term})
        return [problems] if problems else []
    return run


def case_dumb(build, workdir):
    """TERM=dumb cannot place the cursor: one line, exit 2, nothing drawn."""
    files = fixture()
    pane, folder = start(build, workdir, files, env={"TERM": "dumb"})
    try:
        out = [] if pane.wait_end() else ["still running on TERM=dumb"]
        lines = err_text(pane).splitlines()
        if pane.exit_code() != 2 or len(lines) != 1 or "cannot place the cursor" not in lines[0]:
            out.append("exit %s, stderr %r; want 2 and one line" % (pane.exit_code(), lines))
        screen = "".join(c.char for row in pane.capture()[0] for c in row).strip()
        if screen:
            out.append("the pane shows %r" % screen[:60])
        out += left_alone(pane, folder, files)
        return out
    finally:
        pane.close()


def slot_c_name(folder):
    return config_images.name_in((folder / "BRINDEXT.DAT").read_bytes(), 2)


LONG_SEQUENCE = b"\x1b[" + b"1;" * 130 + b"1A"  # 263 bytes
# Stray continuations, 8-bit CSI and APC, overlong and surrogate forms, a lead byte cut off.
INVALID_UTF8 = b"\x80\x9b\x9f\xc0\xaf\xe0\x80\x9b\xed\xa0\x80\xf8\x88\x80\x80\x80\xfe\xc3"


def case_paste(data):
    """A paste the key decoder cannot take, in the middle of a name: it is
    dropped, the keys after it are taken at once, and the name comes out
    as typed around it."""
    def run(build, workdir):
        pane, folder = start(build, workdir, fixture())
        try:
            out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
            type_keys(pane, '"c", F1, "Zm"')
            paste(pane, data)
            if not type_keys(pane, '"odem", Esc, "q"'):
                out.append("keys after the paste were not taken (%s)" % err_text(pane))
            if not pane.wait_end() or pane.exit_code() != 0:
                return out + ["exit %s, want 0" % pane.exit_code()]
            if slot_c_name(folder) != b"Zmodem":
                out.append("slot C is named %r, want b'Zmodem'" % slot_c_name(folder)[:40])
            return out + pane.restored_problems()
        finally:
            pane.close()
    return run


def latin1_locale(workdir):
    """The environment of a locale in ISO 8859-1, made for the run; None
    when localedef cannot make it."""
    folder = workdir / "locales"
    folder.mkdir()
    made = subprocess.run(["localedef", "-i", "de_DE", "-f", "ISO-8859-1", str(folder / "de_DE.ISO-8859-1")],
                          capture_output=True, timeout=60)
    if made.returncode != 0:
        return None
    return {"LOCPATH": str(folder), "LANG": "de_DE.ISO-8859-1", "LC_ALL": "de_DE.ISO-8859-1"}


def case_typed_letters(locale, typed, taken, shown):
    """Letters beyond ASCII typed into slot C's name in the terminal's
    encoding (`typed`: text for send-keys, bytes pasted as they are), then
    x: the letters of `taken` are the keys that come, the form stays open
    with the cursor behind `shown` + x, and the file holds `taken` + x in
    code page 437."""
    def run(build, workdir):
        env = latin1_locale(workdir) if locale == "latin1" else locale
        if env is None:
            return ["localedef could not make de_DE.ISO-8859-1"]
        pane, folder = start(build, workdir, fixture(), env=env)
        try:
            out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
            type_keys(pane, '"c", F1')
            if isinstance(typed, bytes):
                paste(pane, typed)
            else:
                pane.tmux("send-keys", "-l", "--", typed)
            pane.given += len(taken)
            if not pane.wait_idle(pane.given) or not type_keys(pane, '"x"'):
                out.append("not %d keys taken for %r (%s)" % (len(taken), typed, err_text(pane)))
            rows, cursor = pane.capture()
            text = ["".join(c.char for c in row) for row in rows]
            label = next((r for r, line in enumerate(text) if "Protocol name" in line), None)
            at = -1 if label is None else text[label].find(shown + "x ", text[label].find("Protocol name") + 13)
            if at < 0:
                out.append("the name shows %r, want %r" % (text[label] if label is not None else None, shown + "x"))
            elif cursor[:2] != (label, at + len(shown) + 1):
                out.append("cursor at %s, want %s: the form is not editing behind the name"
                           % (cursor[:2], (label, at + len(shown) + 1)))
            if not type_keys(pane, 'Esc, "q"') or not pane.wait_end() or pane.exit_code() != 0:
                return out + ["exit %s, want 0" % pane.exit_code()]
            if slot_c_name(folder) != taken.encode("cp437") + b"x":
                out.append("slot C is named %r, want %r" % (slot_c_name(folder)[:40], taken.encode("cp437") + b"x"))
            return out + pane.restored_problems()
        finally:
            pane.close()
    return run


def case_ctrl_c_queued(data):
    """Ctrl-C right behind a paste: the run ends with SIGINT's code, the
    terminal put back and the file untouched, whatever was still queued."""
    def run(build, workdir):
        files = fixture()
        pane, folder = start(build, workdir, files, job=True)
        try:
            out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
            type_keys(pane, '"c", F1')
            paste(pane, data)
            pane.tmux("send-keys", "C-c")
            if not pane.wait_end() or pane.exit_code() != 128 + 2:
                out.append("exit %s, want %d" % (pane.exit_code(), 128 + 2))
            return out + left_alone(pane, folder, files)
        finally:
            pane.close()
    return run


def case_suspend(stop, go_on, puts_back=True):
    """Stopped in the middle of a name (`stop`) and continued (`go_on`) after
    the shell had the terminal (it cleared the screen and reset the
    modes): the terminal was put back while stopped, the screen comes back
    whole, and the keys go on into the name, the Ctrl-Z no character."""
    def run(build, workdir):
        pane, folder = start(build, workdir, fixture(), job=True)
        try:
            out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
            type_keys(pane, '"c", F1, "Zm"')
            before, pid = screen_text(pane), pane.brindext_pid()
            if pid is None:
                return out + ["no brindext process"]
            stop(pane, pid)
            if not wait_for(lambda: process_state(pid) == "T"):
                return out + ["not stopped (state %s)" % process_state(pid)]
            if puts_back:
                if pane.info("#{alternate_on}") != "0" or pane.info("#{cursor_flag}") != "1":
                    out.append("stopped with its screen still on")
                if tty_modes(pane) != (pane.workdir / "stty.before").read_text():
                    out.append("stopped with the terminal's modes not put back")
            tty = pane.info("#{pane_tty}")
            subprocess.run(["stty", "-F", tty, "sane"], check=False)
            Path(tty).write_bytes(b"\x1b[2J\x1b[H[1]+  Stopped  brindext\r\n$ ")
            go_on(pane, pid)
            if not wait_for(lambda: screen_text(pane) == before):
                out.append("the screen was not drawn again: %r" % screen_text(pane)[:2])
            if not type_keys(pane, '"odem", Esc, "q"') or not pane.wait_end() or pane.exit_code() != 0:
                return out + ["after going on: exit %s, want 0 (%s)" % (pane.exit_code(), err_text(pane))]
            if slot_c_name(folder) != b"Zmodem":
                out.append("slot C is named %r, want b'Zmodem'" % slot_c_name(folder))
            return out + pane.restored_problems()
        finally:
            pane.close()
    return run


def ctrl_z(pane, pid):
    pane.tmux("send-keys", "C-z")


def group_continues(pane, pid):
    os.killpg(os.getpgid(pid), signal.SIGCONT)  # to the pane's job, as fg sends it


def transfer_fixture(slot_a_send=None):
    """transfer.dat; with slot A's send command replaced when given."""
    data = (SCENARIOS / "data" / "transfer.dat").read_bytes()
    if slot_a_send is not None:
        data = config_images.with_field(data, 0, config_images.SEND,
                                        slot_a_send.ljust(config_images.COMMAND_SIZE, b"\0"))
    return {"BRINDEXT.DAT": data}


def case_dry_run_stop(files, keys, why):
    """A dry run that starts nothing: exit 2, and the report says why."""
    def run(build, workdir):
        pane, folder = start(build, workdir, files, args=["--host", "COM2:2400,7E1", "/U"])
        try:
            out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
            type_keys(pane, keys)
            if not pane.wait_end() or pane.exit_code() != 2:
                out.append("exit %s, want 2" % pane.exit_code())
            program = dry_run_report((workdir / "out").read_text()).get("program")
            if program != "none (BRINDEXT ran no driver: %s)" % why:
                out.append("program: %s; want the reason %r" % (program, why))
            return out + left_alone(pane, folder, files)
        finally:
            pane.close()
    return run


def case_setup_with_host(build, workdir):
    """Setup mode with --host is no dry run: it prints no report."""
    files = fixture()
    pane, folder = start(build, workdir, files, args=["--host", "COM2:2400,7E1"])
    try:
        out = [] if pane.wait_idle(0) else ["no start: %s" % err_text(pane)]
        pane.send(0x1071)  # q
        if not pane.wait_end() or pane.exit_code() != 0:
            out.append("exit %s, want 0" % pane.exit_code())
        printed = (workdir / "out").read_text()
        if printed:
            out.append("printed %r after setup mode" % printed[:80])
        return out + left_alone(pane, folder, files)
    finally:
        pane.close()


def case_no_host_hint(build, workdir):
    """/U without --host: the program's own line, then how to try a dry run."""
    files = fixture()
    pane, folder = start(build, workdir, files, args=["/U"])
    try:
        out = [] if pane.wait_end() and pane.exit_code() == 1 else ["exit %s, want 1" % pane.exit_code()]
        lines = err_text(pane).splitlines()
        if len(lines) != 1 or "--host COM2:2400,7E1" not in lines[0]:
            out.append("stderr %r, want one line naming --host COM2:2400,7E1" % lines)
        return out + left_alone(pane, folder, files)
    finally:
        pane.close()


# ---- The folder under the simulated DOS ------------------------------------------


def edit_and_quit(pane):
    """Renames slot C and leaves setup mode, which saves; the problems."""
    if not pane.wait_idle(0):
        return ["no start: %s" % err_text(pane)]
    for word in scenario_file.parse_keys('"c", F1, "Zmodem", Esc, "q"'):
        if not pane.send(word):
            return ["no idle after key %d (%s)" % (pane.given, err_text(pane))]
    return [] if pane.wait_end() else ["still running after q"]


def told_and_left(pane, reason):
    """After a save that failed: the box gives `reason`, Y leaves without
    saving, with exit code 5; the problems."""
    rows, _ = pane.capture()
    text = ["".join(c.char for c in row) for row in rows]
    out = []
    if text[9][6:42] != " The protocols could not be saved to" or not text[12][7:].startswith(reason):
        out.append("the box shows %r" % ([text[9], text[12]],))
    pane.send(0x1579)  # y
    if not pane.wait_end() or pane.exit_code() != 5:
        out.append("y: exit %s, want 5" % pane.exit_code())
    return out


def fill_disk(folder, free_pages):
    """Fills the file system of `folder` but for `free_pages` pages of 4 KiB."""
    filler = folder / "FILLER"
    with open(filler, "wb", buffering=0) as f:
        try:
            while f.write(b"f" * 4096):
                pass
        except OSError:
            pass
    size = filler.stat().st_size // 4096 * 4096
    os.truncate(filler, max(0, size - 4096 * free_pages))


def case_full_disk(build, workdir):
    """Setup mode on a full 64 KiB tmpfs, with no page free and with one:
    the save is incomplete and told, so BRINDEXT.DAT stays old and whole,
    Y leaves with exit code 5, and no file of the save is left behind."""
    out = []
    for free_pages in (0, 1):
        run_dir = workdir / str(free_pages)
        folder = run_dir / "c"
        folder.mkdir(parents=True)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(folder)],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            raise harness.Skip("no tmpfs: %s" % mounted.stderr.strip())
        pane = None
        try:
            files = fixture()
            fill_folder(folder, files, exist_ok=True)
            fill_disk(folder, free_pages)
            files["FILLER"] = (folder / "FILLER").read_bytes()
            pane = Pane(run_dir, build, ["--folder", str(folder)], {})
            problems = edit_and_quit(pane)
            if not problems or problems == ["still running after q"]:
                problems = told_and_left(pane, "Insufficient disk space")
            problems += left_alone(pane, folder, files)
            out += ["%d pages free: %s" % (free_pages, p) for p in problems]
        finally:
            if pane:
                pane.close()
            subprocess.run(["umount", "-l", str(folder)], capture_output=True)
    return out


def case_fifo(build, workdir):
    """A FIFO named BRINDEXT.DAT: DOS refuses it at once, so the menu
    comes up with empty slots, the save on quitting is refused and told,
    Y leaves with exit code 5, and the FIFO stays a FIFO with nothing
    beside it."""
    folder = workdir / "c"
    folder.mkdir()
    os.mkfifo(folder / "BRINDEXT.DAT")
    pane = Pane(workdir, build, ["--folder", str(folder)], {})
    try:
        if not pane.wait_idle(0):
            return ["no menu: %s" % err_text(pane)]
        rows, cursor = pane.capture()
        out = screen_problems(scenario("setup_quit_q.scn").screens[1], rows, cursor, mono=False)
        pane.send(0x1071)  # q
        out += told_and_left(pane, "Access denied")
        out += pane.restored_problems()
        if not (folder / "BRINDEXT.DAT").is_fifo() or sorted(os.listdir(folder)) != ["BRINDEXT.DAT"]:
            out.append("the folder changed: %s" % sorted(os.listdir(folder)))
        return out
    finally:
        pane.close()


def case_linked_config(build, workdir):
    """BRINDEXT.DAT a symbolic link to a file in another folder: the save
    replaces the file it links to and leaves the link, and nothing else."""
    folder, kept = workdir / "c", workdir / "kept"
    fill_folder(kept, {"REAL.DAT": fixture()["BRINDEXT.DAT"]})
    folder.mkdir()
    (folder / "BRINDEXT.DAT").symlink_to("../kept/REAL.DAT")
    pane = Pane(workdir, build, ["--folder", str(folder)], {})
    try:
        out = edit_and_quit(pane)
        if pane.ended() and pane.exit_code() != 0:
            out.append("exit %s, want 0" % pane.exit_code())
        out += pane.restored_problems()
        link = folder / "BRINDEXT.DAT"
        if not link.is_symlink() or os.readlink(link) != "../kept/REAL.DAT" or os.listdir(folder) != [link.name]:
            out.append("the link is not as it was: %s" % sorted(os.listdir(folder)))
        saved = (kept / "REAL.DAT").read_bytes()
        slot_c = config_images.name_in(saved, 2)
        if os.listdir(kept) != ["REAL.DAT"] or len(saved) != config_images.FILE_SIZE or slot_c != b"Zmodem":
            out.append("the linked file: %s, %d bytes, slot C %r"
                       % (sorted(os.listdir(kept)), len(saved), slot_c))
        return out
    finally:
        pane.close()


OTHER_USER = 4321  # owns no process here
ORDINARY_USER = 65534  # nobody, nogroup


def case_file_modes(build, workdir):
    """The save keeps BRINDEXT.DAT as the user had it: its mode, through a
    link too, and another user's owner and group where brindext may set
    them (as root); run as an ordinary user, it cannot, so the file becomes
    that user's without the group's rights. Each run: an edit, Quit, exit
    0, the new table in the file, nothing else in the folder."""
    if os.geteuid() != 0:
        raise harness.Skip("another user's file takes root to make")
    rows = (  # what, the file's mode, owner, linked, brindext's user, then mode and owner after
        ("0600", 0o600, None, False, None, 0o600, None),
        ("0640", 0o640, None, False, None, 0o640, None),
        ("a link to a 0600 file", 0o600, None, True, None, 0o600, None),
        ("root, another user's 0640 file", 0o640, OTHER_USER, False, None, 0o640, OTHER_USER),
        ("an ordinary user, another user's 0644 file", 0o644, OTHER_USER, False, ORDINARY_USER,
         0o604, ORDINARY_USER),
    )
    out = []
    for n, (what, mode, owner, linked, user, want_mode, want_owner) in enumerate(rows):
        run_dir = workdir / str(n)
        folder, kept = run_dir / "c", run_dir / "kept"
        data = kept / "REAL.DAT" if linked else folder / "BRINDEXT.DAT"
        run_dir.mkdir()
        fill_folder(data.parent, {data.name: fixture()["BRINDEXT.DAT"]})
        if linked:
            folder.mkdir()
            (folder / "BRINDEXT.DAT").symlink_to("../kept/REAL.DAT")
        os.chmod(data, mode)
        if owner is not None:
            os.chown(data, owner, owner)
        if user is not None:  # the way to the folder open to all, the folder writable by all
            for d in (workdir, run_dir):
                d.chmod(0o755)
            folder.chmod(0o777)
        pane = Pane(run_dir, build, ["--folder", str(folder)], {}, user=user)
        try:
            problems = edit_and_quit(pane)
            if pane.ended() and pane.exit_code() != 0:
                problems.append("exit %s, want 0 (%s)" % (pane.exit_code(), err_text(pane)))
            problems += pane.restored_problems()
            status = os.stat(data)
            got = (status.st_mode & 0o7777, status.st_uid, status.st_gid)
            owner_after = os.geteuid() if want_owner is None else want_owner
            group_after = os.getegid() if want_owner is None else want_owner
            if got != (want_mode, owner_after, group_after):
                problems.append("mode %o, owner %d:%d; want %o, %d:%d"
                                % (got + (want_mode, owner_after, group_after)))
            name = config_images.name_in(data.read_bytes(), 2)
            if name != b"Zmodem":
                problems.append("slot C holds %r" % name)
            if sorted(os.listdir(folder)) != ["BRINDEXT.DAT"] or linked and os.listdir(kept) != ["REAL.DAT"]:
                problems.append("the folder holds %s" % sorted(os.listdir(folder)))
            out += ["%s: %s" % (what, p) for p in problems]
        finally:
            pane.close()
    return out


def case_unreadable_file(build, workdir):
    """root's 0600 BRINDEXT.DAT in a folder writable by all, brindext run as
    an ordinary user: the file is passed over (15 empty slots), and the
    save on quitting is refused and told, as for a read-only file; Y
    leaves with exit code 5, and the file keeps its bytes, owner and mode."""
    if os.geteuid() != 0:
        raise harness.Skip("a file the run may not read takes root to make")
    files = fixture()
    folder = workdir / "c"
    fill_folder(folder, files)
    data = folder / "BRINDEXT.DAT"
    data.chmod(0o600)
    workdir.chmod(0o755)
    folder.chmod(0o777)
    pane = Pane(workdir, build, ["--folder", str(folder)], {}, user=ORDINARY_USER)
    try:
        if not pane.wait_idle(0):
            return ["no menu: %s" % err_text(pane)]
        rows, cursor = pane.capture()
        out = screen_problems(scenario("setup_quit_q.scn").screens[1], rows, cursor, mono=False)
        if not type_keys(pane, '"c", F1, "Zmodem", Esc, "q"'):
            out.append("the keys were not taken (%s)" % err_text(pane))
        out += told_and_left(pane, "Access denied")
        status = data.stat()
        if (status.st_mode & 0o7777, status.st_uid, status.st_gid) != (0o600, 0, 0):
            out.append("mode %o, owner %d:%d; want 600, 0:0"
                       % (status.st_mode & 0o7777, status.st_uid, status.st_gid))
        return out + left_alone(pane, folder, files)
    finally:
        pane.close()


def case_host_names(build, workdir):
    """Host names DOS cannot hold go by their aliases: listed so in the
    picker, drawn as they are, the one picked reaching the driver's tail;
    and typed, after the host's own name found no file, taken as typed."""
    files = {"BRINDEXT.DAT": (SCENARIOS / "data" / "transfer.dat").read_bytes(), "XFER.EXE": b"\xC3",
             "A.ZIP": b"PK", "my file.zip": b"PK", "\u00e9t\u00e9.zip": b"PK"}
    # (keys, the picker's names after them or None, keys to the end, in the tail)
    paths = [('"c", "*.zip", Enter', ["A.ZIP", "ETE~1.ZIP", "MYFILE~1.ZIP", ""], "Up, Enter", "MYFILE~1.ZIP"),
             ('"c", "my file.zip", Enter, "y"', None, 'F1, "ete~1.zip", Enter', " ete~1.zip\"")]
    out = []
    for n, (keys, listed_want, end_keys, alias) in enumerate(paths):
        path_dir = workdir / str(n)
        path_dir.mkdir()
        pane, folder = start(build, path_dir, files, args=["--host", "COM2:2400,7E1", "/U"])
        try:
            if not pane.wait_idle(0):
                out.append("%s: no start: %s" % (keys, err_text(pane)))
                continue
            for word in scenario_file.parse_keys(keys):
                pane.send(word)
            if listed_want is not None:
                rows, _ = pane.capture()
                listed = ["".join(c.char for c in rows[r][66:78]).rstrip() for r in range(4, 8)]
                if listed != listed_want:
                    out.append("the picker lists %r" % listed)
            for word in scenario_file.parse_keys(end_keys):
                pane.send(word)
            if not pane.wait_end() or pane.exit_code() != 0:
                out.append("%s: exit %s, want 0" % (keys, pane.exit_code()))
            tail = dry_run_report((path_dir / "out").read_text()).get("tail", "")
            if alias not in tail:
                out.append("%s: tail %s, want the alias %s" % (keys, tail, alias))
            out += left_alone(pane, folder, {name.upper(): data for name, data in files.items()})
        finally:
            pane.close()
    return out


TERMINAL_CASES = [
    ("TERM=screen, 8 colours", case_eight_colours),
    ("NO_COLOR", case_monochrome({"NO_COLOR": "1"})),
    ("TERM=vt100", case_monochrome({"TERM": "vt100"})),
    ("60x20, then 80x25", case_resize),
    ("SIGTERM in the form", case_signal),
    ("lone Esc; Alt keys in the form and on the menu", case_escape),
    ("Alt keys at a file prompt", case_alt_at_file_prompt),
    ("C locale", case_c_locale),
    ("fault of the simulated PC", case_fault),
    ("read-only BRINDEXT.DAT: told, saved again or left", case_read_only_file),
    ("two saves at once on one folder", case_two_saves),
    ("standard output: /? and /U without a host", case_standard_output),
    ("TERM unset", case_term_fallback(None)),
    ("TERM unknown", case_term_fallback("no-such-terminal")),
    ("TERM=dumb", case_dumb),
    ("paste: the 263-byte sequence", case_paste(LONG_SEQUENCE)),
    ("paste: the sequence 8 times over", case_paste(LONG_SEQUENCE * 8)),
    ("paste: 64 KiB of one sequence, then its end", case_paste(b"\x1b[" + b"1;" * 32768 + b"A")),
    ("paste: a 4 KiB control string", case_paste(b"\x1b]0;" + b"x" * 4096 + b"\x07")),
    ("paste: invalid UTF-8 and 8-bit controls", case_paste(INVALID_UTF8)),
    ("letters beyond ASCII typed into a name, UTF-8", case_typed_letters(UTF8, "éüßÄ€中", "éüßÄ", "éüßÄ")),
    ("letters beyond ASCII typed into a name, ISO 8859-1", case_typed_letters(
        "latin1", b"\xe9\xfc\xdf\xc4\xa4\x80\x9b\x9f", "éüßÄ", "euBA")),
    ("letters beyond ASCII typed into a name, C locale", case_typed_letters(
        {"LANG": "C", "LC_ALL": "C"}, "éüßÄ€中", "", "")),
    ("Ctrl-C behind 64 KiB of letters", case_ctrl_c_queued(b"x" * 65536)),
    ("Ctrl-C behind the 263-byte sequence", case_ctrl_c_queued(LONG_SEQUENCE * 4)),
    ("dry run: the menu quit", case_dry_run_stop(transfer_fixture(), '"q"', "the protocol menu was quit")),
    ("dry run: an undefined slot", case_dry_run_stop(
        transfer_fixture(), '"h"', "the protocol's send command is empty, as in a slot not defined")),
    ("dry run: the file name given up", case_dry_run_stop(
        transfer_fixture(), '"c", "NOSUCH.X", Enter, "n"',
        "no file name was settled: the prompt, the picker or a question was given up")),
    ("dry run: a line too long", case_dry_run_stop(
        transfer_fixture(b"XFER" + b" %$" * 30), '"a"',
        "the command line came out longer than DOS takes (253 characters, 125 after the program)")),
    ("setup mode with --host", case_setup_with_host),
    ("/U without --host", case_no_host_hint),
    ("Ctrl-Z, then fg", case_suspend(ctrl_z, group_continues)),
    ("SIGTSTP, then SIGCONT", case_suspend(lambda pane, pid: os.kill(pid, signal.SIGTSTP),
                                           lambda pane, pid: os.kill(pid, signal.SIGCONT))),
    ("SIGSTOP, then SIGCONT", case_suspend(lambda pane, pid: os.kill(pid, signal.SIGSTOP),
                                           lambda pane, pid: os.kill(pid, signal.SIGCONT), puts_back=False)),
    ("full disk under the folder", case_full_disk),
    ("FIFO named BRINDEXT.DAT", case_fifo),
    ("the saved file's mode and owner", case_file_modes),
    ("another user's BRINDEXT.DAT the run may not read", case_unreadable_file),
    ("BRINDEXT.DAT a symbolic link", case_linked_config),
    ("host names: aliases picked and typed", case_host_names),
]

# ---- Bad --host values ----------------------------------------------------------------

BAD_HOSTS = [
    ("COM3:2400,7E1", "--host takes COMn:BAUD,DPS"),
    ("COM2:2401,7E1", "2401 baud is no rate of the UART"),
    ("COM2:2400,9E1", "the settings are data bits 5-8"),
    ("COM2:2400,7X1", "the settings are data bits 5-8"),
    ("COM2", "--host takes COMn:BAUD,DPS"),
    ("COM1:,8N1", "--host takes COMn:BAUD,DPS"),
]


def check_bad_host(build, value, want):
    p = subprocess.run([str(build / "brindext"), "--host", value, "/U"],
                       capture_output=True, text=True, timeout=20, stdin=subprocess.DEVNULL)
    lines = p.stderr.strip().splitlines()
    if p.returncode != 2 or len(lines) != 1 or want not in lines[0]:
        return "exit %d, stderr %r; want 2 and one line with %r" % (p.returncode, p.stderr, want)
    return None

# ---- Without a terminal, and refused arguments ---------------------------------

PRINTED = [
    (["-h"], "usage: brindext"),
    (["--help"], "usage: brindext"),
    (["/?"], "BRINDEXT {version}: external file-transfer protocols"),
    (["/U", "/?"], "BRINDEXT {version}: external file-transfer protocols"),
    (["--version"], "brindext {version}\n"),
]


def check_printed(build, args, want):
    """Printed with no terminal at all, exit 0, and the folder left as it was."""
    with tempfile.TemporaryDirectory(prefix="brindext-print-") as folder:
        p = subprocess.run([str(build / "brindext"), "--folder", folder] + args, capture_output=True, text=True,
                           timeout=20, stdin=subprocess.DEVNULL, start_new_session=True, cwd=folder)
        if p.returncode != 0 or not p.stdout.startswith(want) or p.stderr:
            return "exit %d, stdout %r, stderr %r; want 0 and %r" % (p.returncode, p.stdout[:60], p.stderr, want)
        if os.listdir(folder):
            return "the folder now holds %s" % os.listdir(folder)
    return None


BAD_ARGUMENTS = [
    (["--host", ""], "--host needs COMn:BAUD,DPS"),
    (["--folder", ""], "--folder needs a directory"),
    (["--sim-fault", ""], "--sim-fault needs a DOS function"),
    (["--host", "COM2:" + "9" * 10000], '(10005 characters)'),
    (["--host", "\x1b[2J\x1b[31m"], '"\\x1B[2J\\x1B[31m"'),
    (["--" + "x" * 10000], "unknown option"),
    (["--folder", "/no-such-folder/" + "x" * 10000], "there is no folder"),
    (["--folder", "/dev/null"], '"/dev/null" is no folder'),
]


def check_refused(build, args, want):
    """Refused before anything is drawn: exit 2, one short line on stderr."""
    p = subprocess.run([str(build / "brindext")] + args + ["/U"], capture_output=True, text=True, timeout=20,
                       stdin=subprocess.DEVNULL)
    lines = p.stderr.splitlines()
    if p.returncode != 2 or len(lines) != 1 or want not in lines[0] or len(lines[0]) > 200 or \
            any(c < " " for c in lines[0]) or p.stdout:
        return "exit %d, stderr %r; want 2 and one short line with %r" % (p.returncode, p.stderr[:300], want)
    return None


def check_version(build):
    """--version prints the build's version alone; --help names it too."""
    version = release.build_version(build)
    out = []
    for option, want in (("--version", "brindext %s\n" % version),
                         ("--help", "Runs BRINDEXT %s on a simulated PC" % version)):
        p = subprocess.run([str(build / "brindext"), option], capture_output=True, text=True, timeout=20,
                           stdin=subprocess.DEVNULL)
        if p.returncode != 0 or p.stderr or (want not in p.stdout if option == "--help" else p.stdout != want):
            out.append("%s: exit %d, stdout %r, stderr %r; want 0 and %r" % (
                option, p.returncode, p.stdout[:200], p.stderr, want))
    return "; ".join(out) or None


# ---- Running ----------------------------------------------------------------------------


def own_case(run, build, keep):
    workdir = Path(tempfile.mkdtemp(prefix="brindext-tmux-case-"))
    try:
        problems = run(build, workdir)
    except harness.Skip:
        shutil.rmtree(workdir, ignore_errors=True)
        raise
    return finish(problems, workdir, keep)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("names", nargs="*")
    parser.add_argument("--keep", action="store_true")
    options = parser.parse_args(argv[1:])
    build = Path(options.build).resolve()
    if not (build / "brindext").is_file() or shutil.which("tmux") is None:
        print("FAIL: needs %s and tmux" % (build / "brindext"))
        return 1
    cases = []
    for path in sorted(SCENARIOS.glob("*.scn")):
        cases.append((path.name, lambda p=path: run_scenario(p, build, options.keep)))
    for name, run in TERMINAL_CASES:
        cases.append((name, lambda r=run: own_case(r, build, options.keep)))
    for value, want in BAD_HOSTS:
        cases.append(("--host %s" % value, lambda v=value, w=want: check_bad_host(build, v, w)))
    version = release.build_version(build)
    for args, want in PRINTED:
        want = want.format(version=version)
        cases.append(("no terminal: %s" % " ".join(args), lambda a=args, w=want: check_printed(build, a, w)))
    for args, want in BAD_ARGUMENTS:
        name = "refused: %s" % " ".join(a if len(a) < 40 else a[:30] + "..." for a in args).encode(
            "unicode_escape").decode()
        cases.append((name, lambda a=args, w=want: check_refused(build, a, w)))
    cases.append(("--version and --help", lambda: check_version(build)))
    if options.names:
        cases = [c for c in cases if c[0] in options.names or Path(c[0]).stem in options.names]
    return harness.run_cases(cases)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""BRINDEXT.DAT on the real DOS, through CFGPROBE.COM (the program's loader
and saver without the screens): where the file is found, what is written,
that a full disk leaves the old file as it was and setup mode says so,
and what the start makes of a save that was cut off.

    python3 tests/world_scenarios/config_scenarios.py BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path[:0] = [str(Path(__file__).resolve().parents[1] / d) for d in ("worlds", "lib")]
import config_images as images  # noqa: E402
import dos_run  # noqa: E402
import harness  # noqa: E402
import scenario_file  # noqa: E402
import screen_dump  # noqa: E402

SLOT_C = 2


def expect(r, code, files):
    """None if the run exited with `code` and C: holds exactly `files`
    ({relative path: bytes}) besides the program, else the first mismatch."""
    why = r.problem()
    if why:
        return why
    codes = code if isinstance(code, list) else [code]
    if r.exit_codes != codes:
        return "exit codes %s, want %s" % (r.exit_codes, codes)
    found = {p.relative_to(r.folder).as_posix().upper(): p
             for p in Path(r.folder).rglob("*") if p.is_file()}
    found.pop("CFGPROBE.COM", None)
    if sorted(found) != sorted(files):
        return "C: holds %s, want %s" % (sorted(found), sorted(files))
    for name, want in files.items():
        got = found[name].read_bytes()
        if got != want:
            at = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]),
                      min(len(got), len(want)))
            return "%s: %d bytes, want %d; first difference at byte %d" % (
                name, len(got), len(want), at)
    return None


def case_no_file(probe):
    r = dos_run.run(["CFGPROBE.COM E"], files={"CFGPROBE.COM": probe})
    want = images.with_name(images.defaults(), SLOT_C, b"Edited")
    return expect(r, 0, {"BRINDEXT.DAT": want}), r


def case_file_in_current_directory(probe):
    r = dos_run.run(["CFGPROBE.COM E"],
                    files={"CFGPROBE.COM": probe, "BRINDEXT.DAT": images.lettered()})
    want = images.with_name(images.lettered(), SLOT_C, b"Edited")
    return expect(r, 1, {"BRINDEXT.DAT": want}), r


def case_longer_file_is_cut(probe):
    r = dos_run.run(["CFGPROBE.COM"],
                    files={"CFGPROBE.COM": probe,
                              "BRINDEXT.DAT": images.lettered() + b"x" * 900})
    return expect(r, 1, {"BRINDEXT.DAT": images.lettered()}), r


def case_file_along_path(probe):
    r = dos_run.run(["CFGPROBE.COM E"], env={"PATH": "C:\\TOOLS"},
                    files={"CFGPROBE.COM": probe,
                              "TOOLS/BRINDEXT.DAT": images.lettered()})
    want = images.with_name(images.lettered(), SLOT_C, b"Edited")
    return expect(r, 1, {"TOOLS/BRINDEXT.DAT": want}), r


def case_other_version_along_path(probe):
    other = bytearray(images.lettered())
    other[58] = ord("2")
    r = dos_run.run(["CFGPROBE.COM E"], env={"PATH": "C:\\TOOLS"},
                    files={"CFGPROBE.COM": probe, "TOOLS/BRINDEXT.DAT": bytes(other)})
    want = images.with_name(images.defaults(), SLOT_C, b"Edited")
    return expect(r, 0, {"TOOLS/BRINDEXT.DAT": bytes(other), "BRINDEXT.DAT": want}), r


def case_save_cut_off_between_its_renames(probe):
    """The old file moved aside, the complete new copy not yet in its place:
    the start gives the new copy the name and deletes the old one."""
    edited = images.with_name(images.lettered(), SLOT_C, b"Edited")
    r = dos_run.run(["CFGPROBE.COM"],
                    files={"CFGPROBE.COM": probe, "BRINDEXT.NEW": edited,
                              "BRINDEXT.OLD": images.lettered()})
    return expect(r, 1, {"BRINDEXT.DAT": edited}), r


def case_save_cut_off_while_writing(probe):
    """A new copy half written beside the file: the start deletes it and
    loads the file."""
    edited = images.with_name(images.lettered(), SLOT_C, b"Edited")
    r = dos_run.run(["CFGPROBE.COM"], env={"PATH": "C:\\TOOLS"},
                    files={"CFGPROBE.COM": probe, "TOOLS/BRINDEXT.DAT": images.lettered(),
                              "TOOLS/BRINDEXT.NEW": edited[:1000]})
    return expect(r, 1, {"TOOLS/BRINDEXT.DAT": images.lettered()}), r


def logged_save(probe, install):
    """A save of slot C over the file, under DOSLOG.COM (`install` its
    command): the problem, or None, and the run."""
    doslog = probe.parent / "DOSLOG.COM"
    r = dos_run.run([install, "CFGPROBE.COM E", "DOSLOG.COM /P"],
                    files={"CFGPROBE.COM": probe, "DOSLOG.COM": doslog.read_bytes(),
                           "BRINDEXT.DAT": images.lettered()})
    out = Path(r.folder) / "PROBE.OUT"
    log = out.read_bytes() if out.exists() else b""
    for extra in (out, Path(r.folder) / "DOSLOG.COM"):
        if extra.exists():
            extra.unlink()
    if len(log) < 2:
        return "DOSLOG.COM /P wrote no log; exit codes %s" % r.exit_codes, r
    count = int.from_bytes(log[:2], "little")
    entries = [tuple(log[2 + 3 * i:5 + 3 * i]) for i in range(count)]
    creates = [i for i, (ah, _, _) in enumerate(entries) if ah == 0x5B]
    if len(creates) != 1:
        return "%d creates of 5Bh, want 1" % len(creates), r
    handle = entries[creates[0]][2]
    # From the create to the probe's end: its writes, the commit, close,
    # renames, the flush and the delete, in the order a write-behind cache
    # must see them.
    save = entries[creates[0]:]
    save = save[:next((i for i, (ah, _, _) in enumerate(save) if ah == 0x4C), len(save))]
    order = [(ah, bl if ah in (0x40, 0x68, 0x3E) else 0) for ah, bl, _ in save
             if ah in (0x5B, 0x40, 0x68, 0x3E, 0x56, 0x0D, 0x41)]
    want = [(0x5B, 0), (0x40, handle), (0x40, handle), (0x68, handle), (0x3E, handle),
            (0x56, 0), (0x56, 0), (0x0D, 0), (0x41, 0)]
    if order != want:
        return "calls %s, want %s" % (
            " ".join("%02X/%d" % call for call in order), " ".join("%02X/%d" % call for call in want)), r
    want_file = images.with_name(images.lettered(), SLOT_C, b"Edited")
    return expect(r, [0, 1, 0], {"BRINDEXT.DAT": want_file}), r


def case_save_commits_before_the_renames_and_flushes_after(probe):
    return logged_save(probe, "DOSLOG.COM")


def case_save_on_a_dos_without_commit(probe):
    """68h failed as a DOS before 3.3 fails it: the save goes on."""
    return logged_save(probe, "DOSLOG.COM /O")


def full_disk(run_on_it):
    """A 16 KiB tmpfs, mounted for `run_on_it(folder)`, with the good file
    and a filler that leave less room than a second copy needs."""
    if dos_run.default_world == "dosboxx":
        raise harness.Skip("DOSBox-X works on a copy of C: in memory, never full; the "
                              "simulated PC and DOSBox 0.74 cover the full disk")
    if dos_run.default_world == "freedos":
        raise harness.Skip("FreeDOS's C: is a disk image of its own size, never the "
                              "folder's file system; the simulated PC and DOSBox 0.74 cover "
                              "the full disk")
    folder = Path(tempfile.mkdtemp(prefix="brindext-full-"))
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", str(folder)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if mounted.returncode != 0:
        folder.rmdir()
        raise harness.Skip("cannot mount a small tmpfs here (%s); the simulated PC covers "
                              "the full disk" % mounted.stderr.decode().strip())
    try:
        (folder / "BRINDEXT.DAT").write_bytes(images.lettered())
        (folder / "FILLER.BIN").write_bytes(b"f" * 8192)
        free = os.statvfs(folder).f_bavail * os.statvfs(folder).f_frsize
        if free >= images.FILE_SIZE:
            return "the tmpfs still has %d bytes free" % free
        return run_on_it(folder)
    finally:
        subprocess.run(["umount", str(folder)])
        folder.rmdir()


def on_full_disk(folder, programs, commands, check=lambda r: None, **options):
    tools = Path(tempfile.mkdtemp(prefix="brindext-tools-"))
    try:
        for program in programs:
            (tools / program.name).write_bytes(program.read_bytes())
        r = dos_run.run(commands, folder=folder, mounts={"D": tools}, **options)
        found = {p.name: p.read_bytes() for p in folder.iterdir()}
        why = r.problem() or check(r)
        r.cleanup()
    finally:
        shutil.rmtree(tools, ignore_errors=True)
    if why:
        return why
    if found != {"BRINDEXT.DAT": images.lettered(), "FILLER.BIN": b"f" * 8192}:
        return "C: holds %s, BRINDEXT.DAT %s" % (
            sorted(found), "intact" if found.get("BRINDEXT.DAT") == images.lettered() else "changed")
    return None


def case_full_disk(probe):
    return full_disk(lambda folder: on_full_disk(folder, [probe], ["D:\\CFGPROBE.COM E"]))


def told_of_full_disk(r):
    """None if BRINDEXT said which file and why, and ended with 5 on Y."""
    if r.exit_codes[1:] != [5]:
        return "exit code %s, want 5" % r.exit_codes[1:]
    shot = Path(r.runner_dir) / "SNAP0001.BIN"
    if not shot.exists():
        return "no screen of the question"
    text = screen_dump.read(shot).text
    # (row, column, text, then blanks to the box's frame at column 74)
    for row, col, line in ((9, 6, " The protocols could not be saved to"), (10, 6, " C:\\BRINDEXT.DAT"),
                           (12, 6, " Insufficient disk space"), (15, 6, " Y: leave without saving them")):
        if text[row][col:74] != line.ljust(74 - col):
            return "row %d: %r, want %r" % (row, text[row][col:74].rstrip(), line)
    return None


def case_setup_mode_on_a_full_disk(probe):
    """Setup mode itself, through the keystroke feeder: slot C renamed, Quit;
    the save cannot make its second copy, says so, and Y leaves it with exit
    code 5 and the old file as it was."""
    build = probe.parent
    keys = scenario_file.parse_keys('"c", F1, "Edited", Esc, "q", snap, "y"')
    return full_disk(lambda folder: on_full_disk(
        folder, [build / "BRINDEXT.COM", build / "KEYFEED.COM"],
        ["D:\\KEYFEED.COM Y:\\KEYS.BIN Y:\\SNAP", "D:\\BRINDEXT.COM"], check=told_of_full_disk,
        runner_files={"KEYS.BIN": scenario_file.key_bytes(keys)}))


CASES = [case_no_file, case_file_in_current_directory, case_longer_file_is_cut,
         case_file_along_path, case_other_version_along_path,
         case_save_cut_off_between_its_renames, case_save_cut_off_while_writing,
         case_save_commits_before_the_renames_and_flushes_after, case_save_on_a_dos_without_commit,
         case_full_disk,
         case_setup_mode_on_a_full_disk]

if __name__ == "__main__":
    build = dos_run.program_dir(sys.argv, ["CFGPROBE.COM", "BRINDEXT.COM", "KEYFEED.COM", "DOSLOG.COM"])
    probe = build / "CFGPROBE.COM"
    sys.exit(harness.run_cases(
        [(case.__name__[len("case_"):].replace("_", " "), (lambda case=case: case(probe)))
         for case in CASES]))

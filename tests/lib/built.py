"""The build folder that the tests run from: the DOS test programs CMake
assembles there (tests/dos/*.asm) and BRINDEXT.COM's link symbols.

    built.use(folder)              the folder of this process's runs
    built.program("BLANK.COM")     its path; FileNotFoundError if not built

Without use(), the folder is $BRINDEXT_BUILD, else the tree's build/.
"""

import os
import subprocess
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
_folder = None


def use(folder):
    global _folder
    _folder = Path(folder).resolve()


def folder():
    if _folder is not None:
        return _folder
    return Path(os.environ.get("BRINDEXT_BUILD") or TOP / "build").resolve()


def program(name):
    """A DOS program of the build, e.g. "BLANK.COM" from tests/dos/blank.asm."""
    path = folder() / name
    if not path.is_file():
        raise FileNotFoundError("no %s in %s (CMake builds it from tests/dos/)" % (name, folder()))
    return path


def linked_symbols(build=None):
    """{name: value} of BRINDEXT.COM's link (BRINDEXT.COM.elf): addresses, and
    counts such as __resident_paragraphs (the whole program) and
    __core_paragraphs (what stays while a child runs)."""
    elf = Path(build or folder()) / "BRINDEXT.COM.elf"
    out = subprocess.run(["nm", str(elf)], capture_output=True, text=True, check=True).stdout
    return {w[2]: int(w[0], 16) for w in (line.split() for line in out.splitlines()) if len(w) == 3}

"""The installer's dialogues and what each does to the disk, shared by the
host tests (tests/host/test_install.py) and the DOS tests
(tests/dos/test_install.py), which run the same dialogues under DOS.
Each case lays out a drive C: with CrossPoint in C:\\XP and the unpacked
distribution in C:\\DIST, feeds the answers on standard input, and compares
the whole screen text and the whole tree afterwards.
"""

import hashlib
import os
import pathlib
import resource
import signal
import subprocess

import session
from build_paths import build_dir

TITLE = "Quorvix Installation v" + session.VERSION

# Stand-ins: the contents only tell the files apart. The bridge is larger than
# the installer's copy buffer, so that every installation copies in pieces.
CROSSPOINT_MAILER = b"MZ CrossPoint's own mailer"
# The Hydra-capable mailer names the bridge it starts; the plain one, zm.exe.
DIST_MAILER = b"MZ the distribution's Hydra-capable mailer, which starts quorvix.exe"
PLAIN_MAILER = b"MZ CrossPoint's plain mailer, which starts zm.exe"
# An executable packer's stub hides every text.
PACKED_MAILER = b"MZ" + bytes(26) + b"LZ91" + bytes(range(200))
OLDER_MAILER = b"MZ the mailer of an older installation"
BRIDGE = bytes((i * 31 + i // 256) & 0xFF for i in range(70000))
ZMODEM = b"MZ CrossPoint's Zmodem driver, the larger program"
OLDER_BRIDGE = b"MZ older bridge"



# revive.bat as the installer must write it, byte for byte.
REVIVE = (session.source_dir() / "tests" / "fixtures" / "install" / "REVIVE.BAT").read_bytes()

BASE_TREE = {
    "XP/": None,
    "XP/XP.EXE": b"MZ CrossPoint",
    "XP/XP-FM.EXE": CROSSPOINT_MAILER,
    "XP/ZM.EXE": ZMODEM,
    "XP/HYDRACOM.EXE": b"MZ HydraCom",
    "XP/XPOINT.CFG": b"LOGDIR=C:\\XP\\LOG\r\n",
    "DIST/": None,
    "DIST/XP-FM.EXE": DIST_MAILER,
    "DIST/QUORVIX.EXE": BRIDGE,
}

ACTIVE_OLDER = {
    "XP/HYDRA.FLG": b"",
    "XP/PDZM.EXE": ZMODEM,
    "XP/ZM.EXE": OLDER_BRIDGE,
    "XP/XP-FM.EXE": OLDER_MAILER,
    "XP/XP-FM.SAV": CROSSPOINT_MAILER,
    "XP/QUOROFF.EXE": b"MZ off",
    "XP/SWITCH.BAT": b"@echo off\r\n",
    "XP/WHAT.BAT": b"@echo off\r\n",
}

DEACTIVATED_OLDER = {
    "XP/ZM.SAV": OLDER_BRIDGE,
    "XP/XP-FM.SAV": OLDER_MAILER,
    "XP/QUOROFF.EXE": b"MZ off",
    "XP/SWITCH.BAT": b"@echo off\r\n",
    "XP/WHAT.BAT": b"@echo off\r\n",
}


# ---- Screen text ------------------------------------------------------------

def text(*lines):
    """Lines as the console writes them, each ending in CR LF."""
    return "".join(line + "\r\n" for line in lines)


def found(xpdir):
    return text(TITLE, "", "Path to CrossPoint: " + xpdir)


def upcase_german(answer):
    """The installer's upper case of an answer (code page 437: a-z and the
    umlauts 81h, 84h, 94h)."""
    table = {0x81: 0x9A, 0x84: 0x8E, 0x94: 0x99}
    data = answer.encode("cp437")
    return bytes(table.get(b, b - 32 if 0x61 <= b <= 0x7A else b) for b in data).decode("cp437")


def asked(*answers):
    """The prompt, once for every answer, with the answer echoed; an answer
    that is not the last was refused for want of XP.EXE, and the line below
    says so."""
    shown = text(TITLE, "")
    for n, answer in enumerate(answers):
        shown += text("Path to CrossPoint: " + answer)
        if answer and n < len(answers) - 1:
            directory = upcase_german(answer if answer.endswith("\\") else answer + "\\")[:79]
            shown += text(f"There is no XP.EXE in {directory}: type the directory CrossPoint is in.")
    return shown


def confirm(xpdir, hydracom=True, quorvix=None):
    """The text up to the question; Quorvix the directory QUORVIX names, as
    the warning shows it."""
    warning = "" if hydracom else text(
        "",
        "HydraCom not found in " + xpdir,
        *(["nor in " + quorvix + ", which QUORVIX names."] if quorvix else []),
        "If HydraCom is located in a different directory be sure to set an",
        "environment variable QUORVIX, e.g. set quorvix=c:\\protocol\\hydra",
        "in your AUTOEXEC.BAT")
    return warning + text(
        "",
        "A copy of the original Fido-Mailer will be stored in the directory",
        xpdir + "QUORVIX.OLD\\.",
        "If a valid installation of Quorvix is detected all related files",
        "will be moved to the same directory.",
        "",
        "Run " + xpdir + "REVIVE.BAT to restore backup.",
        "") + "Installing Quorvix to " + xpdir + " ... Continue (y/n)? " + text("", "")


ABORTED = text("Installation aborted.", "")
MAILER_REMEDY = ("Only CrossPoint's Hydra-capable XP-FM.EXE starts Quorvix (QUORVIX.TXT,",
                 "chapter 3). Put that one beside INSTALL.EXE and run INSTALL again.")
PACKED_WARNING = text(
    "Warning: C:\\DIST\\XP-FM.EXE is packed, so INSTALL cannot see whether it",
    "starts Quorvix. Only CrossPoint's Hydra-capable XP-FM.EXE does; the plain one",
    "starts ZM.EXE, and Quorvix would then never run.") + "Install it all the same (y/n)? "
# The copies come first, under temporary names; then what moves, moves.
COPYING = text("Copying xp-fm.exe", "Copying quorvix.exe")
DONE = text("", "Installation complete.", "")
COMPLETE = COPYING + DONE


def not_found(name, here="C:\\DIST\\"):
    """A distribution file missing: the name, and where INSTALL looked."""
    return text(f"Error: {name} not found.",
                f"INSTALL looks for XP-FM.EXE and QUORVIX.EXE in {here}, where it was started.", "") + ABORTED


def refused(*lines):
    """What the installer writes when it finds, before anything changes,
    what would stop it: the problem, the remedy, and that nothing changed."""
    return text("Error: " + lines[0], *lines[1:], "Nothing was changed.", "") + ABORTED


# ---- Trees ------------------------------------------------------------------

def changed(tree, changes):
    """Tree with Changes applied: a value None under a file name deletes it.
    Directories on the way are added."""
    result = dict(tree)
    for name, data in changes.items():
        if data is None and not name.endswith("/"):
            result.pop(name, None)
        else:
            result[name] = data
            parts = name.rstrip("/").split("/")
            for depth in range(1, len(parts)):
                result["/".join(parts[:depth]) + "/"] = None
    return result


def readable(tree):
    """Tree with long contents shortened, for comparisons that print well."""
    return {name: data if data is None or len(data) <= 80
            else "<%d bytes %s>" % (len(data), hashlib.sha1(data).hexdigest()[:10])
            for name, data in tree.items()}


def installed(before, older=(), driver_back=False):
    """The tree after an installation that moved the Older names of XP into the
    backup (and, for an active older installation, pdzm.exe back to zm.exe)."""
    after = dict(before)
    after["XP/QUORVIX.OLD/"] = None
    for name in older:
        after["XP/QUORVIX.OLD/" + name] = after.pop("XP/" + name)
    if driver_back:
        after["XP/ZM.EXE"] = after.pop("XP/PDZM.EXE")
    if "XP/XP-FM.EXE" in after:
        after["XP/QUORVIX.OLD/XP-FM.EXE"] = after.pop("XP/XP-FM.EXE")
    after["XP/XP-FM.EXE"] = DIST_MAILER
    after["XP/QUORVIX.EXE"] = BRIDGE
    after["XP/REVIVE.BAT"] = REVIVE
    return after


class Case:
    def __init__(self, name, answers, screen, env=None, setup=None, cwd="DIST", after=None,
                 exit_code=0, revive=False):
        self.name = name
        self.answers = answers    # bytes on standard input
        self.screen = screen      # the whole console text
        self.env = env or {}      # XP, XPOINT, CROSSPOINT
        self.before = changed(BASE_TREE, setup or {})
        self.cwd = cwd
        # The tree afterwards: a function of the tree before; None: unchanged.
        self.after = after(self.before) if after else dict(self.before)
        self.exit_code = exit_code
        self.revive = revive      # the DOS tests then run revive.bat and expect Before back


XP = {"XP": "c:\\xp"}

CASES = [
    Case("fresh installation", b"y", found("C:\\XP\\") + confirm("C:\\XP\\") + COMPLETE,
         env=XP, after=installed, revive=True),
    Case("XP wins over XPOINT and CROSSPOINT", b"n",
         found("C:\\XP\\") + confirm("C:\\XP\\", hydracom=False) + ABORTED,
         env={"XP": "C:\\XP\\", "XPOINT": "C:\\OTHER", "CROSSPOINT": "C:\\THIRD"},
         setup={"XP/HYDRACOM.EXE": None, "OTHER/XP.EXE": b"", "THIRD/XP.EXE": b""}),
    Case("XPOINT before CROSSPOINT", b"n",
         found("C:\\OTHER\\") + confirm("C:\\OTHER\\", hydracom=False) + ABORTED,
         env={"XPOINT": "c:\\other", "CROSSPOINT": "C:\\THIRD"},
         setup={"OTHER/XP.EXE": b"", "THIRD/XP.EXE": b""}),
    Case("CROSSPOINT last", b"n", found("C:\\THIRD\\") + confirm("C:\\THIRD\\", hydracom=False) + ABORTED,
         env={"CROSSPOINT": "c:\\third"}, setup={"THIRD/XP.EXE": b""}),
    Case("XP naming a directory without xp.exe asks", b"c:\\xp\r\nn",
         asked("c:\\xp") + confirm("C:\\XP\\") + ABORTED,
         env={"XP": "C:\\NOXP"}, setup={"NOXP/": None, "NOXP/README.TXT": b"x"}),
    Case("a wrong answer asks again", b"c:\\nowhere\r\nc:\\xp\\\r\nn",
         asked("c:\\nowhere", "c:\\xp\\") + confirm("C:\\XP\\") + ABORTED),
    Case("an empty answer ends", b"\r\ny", asked("")),
    Case("answers that end at the prompt end", b"", text(TITLE, "") + "Path to CrossPoint: "),
    Case("an existing installation is left alone", b"y",
         found("C:\\XP\\") + text("", "Quorvix already exists. Installation terminated."),
         env=XP, setup={"XP/QUORVIX.EXE": b"MZ installed"}),
    Case("HydraCom missing is only a warning", b"y",
         found("C:\\XP\\") + confirm("C:\\XP\\", hydracom=False) + COMPLETE,
         env=XP, setup={"XP/HYDRACOM.EXE": None}, after=installed),
    # The warning comes exactly when the bridge, started in C:\XP, would not
    # find HydraCom: there, or where QUORVIX points (relative: from C:\XP).
    Case("QUORVIX naming HydraCom's directory: no warning", b"n",
         found("C:\\XP\\") + confirm("C:\\XP\\") + ABORTED, env=dict(XP, QUORVIX="c:\\hydra"),
         setup={"XP/HYDRACOM.EXE": None, "HYDRA/HYDRACOM.EXE": b"MZ HydraCom"}),
    Case("QUORVIX relative to CrossPoint's directory", b"n",
         found("C:\\XP\\") + confirm("C:\\XP\\") + ABORTED, env=dict(XP, QUORVIX="hydra"),
         setup={"XP/HYDRACOM.EXE": None, "XP/HYDRA/HYDRACOM.EXE": b"MZ HydraCom"}),
    Case("QUORVIX naming a directory without HydraCom", b"n",
         found("C:\\XP\\") + confirm("C:\\XP\\", hydracom=False, quorvix="C:\\XP\\hydra\\") + ABORTED,
         env=dict(XP, QUORVIX="hydra"),
         setup={"XP/HYDRACOM.EXE": None, "DIST/HYDRA/HYDRACOM.EXE": b"MZ HydraCom"}),
    Case("other keys are ignored, N aborts", b"x1 \r\n\x84\x8e?N", found("C:\\XP\\") + confirm("C:\\XP\\") + ABORTED,
         env=XP),
    Case("n aborts", b"ny", found("C:\\XP\\") + confirm("C:\\XP\\") + ABORTED, env=XP),
    Case("Esc aborts", b"\x1by", found("C:\\XP\\") + confirm("C:\\XP\\") + ABORTED, env=XP),
    Case("answers that end at the question abort", b"q", found("C:\\XP\\") + confirm("C:\\XP\\") + ABORTED,
         env=XP),
    Case("j installs", b"?j", found("C:\\XP\\") + confirm("C:\\XP\\") + COMPLETE, env=XP, after=installed),
    Case("J installs", b"J", found("C:\\XP\\") + confirm("C:\\XP\\") + COMPLETE, env=XP, after=installed),
    Case("Y installs", b"Y", found("C:\\XP\\") + confirm("C:\\XP\\") + COMPLETE, env=XP, after=installed),
    Case("an active older installation", b"y",
         found("C:\\XP\\") + confirm("C:\\XP\\") + COPYING
         + text("Activated Quorvix found ...  Quorvix successfully removed.", "") + DONE,
         env=XP, setup=ACTIVE_OLDER, revive=True,
         after=lambda before: installed(before, ["ZM.EXE", "XP-FM.EXE", "XP-FM.SAV", "QUOROFF.EXE",
                                                 "HYDRA.FLG", "SWITCH.BAT", "WHAT.BAT"], driver_back=True)),
    Case("a deactivated older installation", b"y",
         found("C:\\XP\\") + confirm("C:\\XP\\") + COPYING
         + text("Deactivated Quorvix found ...  Quorvix successfully removed.", "") + DONE,
         env=XP, setup=DEACTIVATED_OLDER, revive=True,
         after=lambda before: installed(before, ["ZM.SAV", "XP-FM.SAV", "QUOROFF.EXE", "SWITCH.BAT",
                                                 "WHAT.BAT", "XP-FM.EXE"])),
    Case("programs of equal size are no older installation", b"y",
         found("C:\\XP\\") + confirm("C:\\XP\\") + COMPLETE,
         env=XP, setup={"XP/HYDRA.FLG": b"", "XP/PDZM.EXE": ZMODEM, "XP/ZM.SAV": ZMODEM}, revive=True,
         after=installed),
    # revive.bat undoes it, though the backup holds no mailer.
    Case("CrossPoint without a mailer of its own", b"y", found("C:\\XP\\") + confirm("C:\\XP\\") + COMPLETE,
         env=XP, setup={"XP/XP-FM.EXE": None}, after=installed, revive=True),
    # What would stop the installation is found before the question.
    Case("a missing bridge stops before the question", b"y",
         found("C:\\XP\\") + not_found("quorvix.exe"),
         env=XP, setup=dict(ACTIVE_OLDER, **{"DIST/QUORVIX.EXE": None})),
    Case("a missing mailer stops before the question", b"y",
         found("C:\\XP\\") + not_found("xp-fm.exe"),
         env=XP, setup={"DIST/XP-FM.EXE": None}),
    Case("run from the CrossPoint directory, it says so", b"y",
         found("C:\\XP\\") + refused(
             "INSTALL was started in CrossPoint's directory C:\\XP\\ itself.",
             "Unpack the distribution into a directory of its own, put the Hydra-capable",
             "XP-FM.EXE beside INSTALL.EXE there, and run INSTALL in that directory."),
         env=XP, cwd="XP"),
    Case("run from the CrossPoint directory with Quorvix in it, it says so all the same", b"y",
         found("C:\\XP\\") + refused(
             "INSTALL was started in CrossPoint's directory C:\\XP\\ itself.",
             "Unpack the distribution into a directory of its own, put the Hydra-capable",
             "XP-FM.EXE beside INSTALL.EXE there, and run INSTALL in that directory."),
         env=XP, cwd="XP", setup={"XP/QUORVIX.EXE": BRIDGE}),
    Case("CrossPoint's plain mailer is refused", b"y",
         found("C:\\XP\\") + refused(
             "C:\\DIST\\XP-FM.EXE is CrossPoint's plain mailer: it starts ZM.EXE, never Quorvix.",
             *MAILER_REMEDY),
         env=XP, setup={"DIST/XP-FM.EXE": PLAIN_MAILER}),
    Case("a mailer that names no bridge is refused", b"y",
         found("C:\\XP\\") + refused(
             "C:\\DIST\\XP-FM.EXE does not start Quorvix: it names no QUORVIX.EXE.", *MAILER_REMEDY),
         env=XP, setup={"DIST/XP-FM.EXE": b"MZ some program"}),
    Case("a packed mailer: a warning and a question, yes installs", b"yy",
         found("C:\\XP\\") + PACKED_WARNING + text("", "") + confirm("C:\\XP\\") + COMPLETE,
         env=XP, setup={"DIST/XP-FM.EXE": PACKED_MAILER},
         after=lambda before: dict(installed(before), **{"XP/XP-FM.EXE": PACKED_MAILER})),
    Case("a packed mailer: no aborts", b"ny",
         found("C:\\XP\\") + PACKED_WARNING + text("", "") + ABORTED,
         env=XP, setup={"DIST/XP-FM.EXE": PACKED_MAILER}),
    Case("a packed mailer that shows zm.exe is refused", b"y",
         found("C:\\XP\\") + refused(
             "C:\\DIST\\XP-FM.EXE is CrossPoint's plain mailer: it starts ZM.EXE, never Quorvix.",
             *MAILER_REMEDY),
         env=XP, setup={"DIST/XP-FM.EXE": PACKED_MAILER + b"zm.exe"}),
    Case("a mailer the backup already holds stops before the question", b"y",
         found("C:\\XP\\")
         + refused("C:\\XP\\QUORVIX.OLD\\ already holds XP-FM.EXE from an earlier installation.",
                   "Move it out of QUORVIX.OLD and run INSTALL again."),
         env=XP, setup={"XP/QUORVIX.OLD/": None, "XP/QUORVIX.OLD/XP-FM.EXE": b"stale"}),
]


def lay_out(root, tree):
    for name, data in sorted(tree.items()):
        path = pathlib.Path(root) / name
        if name.endswith("/"):
            path.mkdir(parents=True, exist_ok=True)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)


def snapshot(root, skip=()):
    """Every directory ("NAME/") and file below Root's subdirectories, names
    in upper case; files in Root itself (answers, output) are not part of it."""
    tree = {}
    root = pathlib.Path(root)
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root).as_posix().upper()
        if len(path.relative_to(root).parts) == 1 and path.is_file():
            continue
        if relative in skip:
            continue
        tree[relative + "/" if path.is_dir() else relative] = None if path.is_dir() else path.read_bytes()
    return tree


def screen_lines(output):
    return output.split("\r\n")


# ---- Host runs --------------------------------------------------------------

INSTALL = build_dir() / "host" / "install"


def limit_file_size(size):
    """For a host run: no file may grow past Size bytes; a write beyond it is
    cut short, as DOS cuts it on a full disk."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


def run_host(root, case, extra_env=None, before_start=None):
    env = {k: v for k, v in os.environ.items() if k not in ("XP", "XPOINT", "CROSSPOINT", "DOSSCREEN")}
    env.update(case.env)
    env["DOSDRIVE_C"] = str(root)
    env.update(extra_env or {})
    answers = pathlib.Path(root) / "ANSWERS.TXT"
    answers.write_bytes(case.answers)
    with open(answers, "rb") as stdin:
        proc = subprocess.run([str(INSTALL)], stdin=stdin, capture_output=True, env=env,
                              cwd=pathlib.Path(root) / case.cwd, timeout=30, preexec_fn=before_start)
    return proc.returncode, proc.stdout.decode("cp437")

"""The mailer's side of a mail session, for the bridge's end-to-end tests.

A Tree is a CrossPoint installation in a temporary directory, which becomes
drive C:. The CrossPoint directory is C:\\XP; it holds xpoint.cfg, the bridge
as QUORVIX.EXE and the HydraCom stand-in as HYDRACOM.EXE. A Mailer starts the
bridge there as CrossPoint's Fido mailer does: batch #1 ("s"), then batch #2
("r"), each with Zmodem options and an "@" list, in C:\\XP. The host form runs
the host build directly; the DOS form runs the DOS build in headless DOSBox
or on FreeDOS (dos_engine.engine()), both batches in one DOS session.
"""

import os
import pathlib
import re
import shutil
import tempfile

import dos_batch
import dos_engine
import hostrun
from build_paths import build_dir, dos_program, source_dir, version  # noqa: F401 (tests take them from here too)

FORMS = ("host", "dos")

# Stamps in the activity log and in zmtemp.log: MM-DD-YY HH:MM:SS.
STAMP = r"(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])-\d\d ([01]\d|2[0-3]):[0-5]\d:[0-5]\d"
# Where an expected line has a stamp.
T = "{T}"


FIXTURES = source_dir() / "tests" / "fixtures" / "bridge"


# The version and release date the programs show.
VERSION, RELEASED = version()


def system(form):
    """What runs the programs of Form: "host", or the DOS engine ("dosbox",
    "freedos"), for the few results in which these really differ."""
    return "host" if form == "host" else dos_engine.engine()


def programs(form):
    """(bridge, HydraCom stand-in) of the build for Form."""
    if form == "host":
        return hostrun.host_program("quorvix"), hostrun.host_program("hydracom-standin")
    return dos_program("QUORVIX.EXE"), dos_program("HYDSTAND.EXE")


def dos_lines(lines):
    """Lines as the bytes of a DOS text file (CR LF after each line)."""
    if isinstance(lines, (bytes, bytearray)):
        return bytes(lines)
    if isinstance(lines, str):
        lines = [lines]
    return "".join(line + "\r\n" for line in lines).encode("cp437")


class Tree:
    """Drive C: of one test. DOS paths ("XP\\MAIL\\X.PKT", "C:\\XP\\LOG") name
    files in it; existing names are matched without regard to case, as DOS
    does, since the programs create their files in upper case."""

    def __init__(self, root):
        self.root = pathlib.Path(root)

    def path(self, dos_path):
        """The host path of a DOS path; components that do not exist are
        taken as given."""
        name = dos_path.replace("/", "\\")
        if len(name) >= 2 and name[1] == ":":
            name = name[2:]
        here = self.root
        for part in [p for p in name.split("\\") if p]:
            found = dos_batch.find_case_insensitive(here, part)
            here = found if found is not None else here / part
        return here

    def write(self, dos_path, data):
        """Writes a file: bytes as they are, text or a list of lines as a DOS
        text file."""
        target = self.path(dos_path)
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(dos_lines(data))
        return target

    def copy_fixture(self, dos_path, fixture):
        target = self.path(dos_path)
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(FIXTURES / fixture, target)
        return target

    def mkdir(self, dos_path):
        self.path(dos_path).mkdir(parents=True, exist_ok=True)

    def exists(self, dos_path):
        return self.path(dos_path).exists()

    def read(self, dos_path):
        """The bytes of a file, or None when it is missing."""
        target = self.path(dos_path)
        return target.read_bytes() if target.is_file() else None

    def listing(self, dos_dir):
        """{NAME: bytes} of the plain files in a directory (upper-case names),
        None when the directory is missing."""
        directory = self.path(dos_dir)
        if not directory.is_dir():
            return None
        return {entry.name.upper(): entry.read_bytes()
                for entry in directory.iterdir() if entry.is_file()}

    def snapshot(self):
        """Every entry of the tree with its content (None for a directory),
        leaving out the test's own files, whose names begin with "_"."""
        result = {}
        for entry in sorted(self.root.rglob("*")):
            rel = entry.relative_to(self.root)
            if any(part.startswith("_") for part in rel.parts):
                continue
            key = "\\".join(rel.parts).upper()
            result[key] = None if entry.is_dir() else entry.read_bytes()
        return result


def lay_out(form, config=("LOGDIR=C:\\XP\\LOG",), standin=True, root=None):
    """A fresh tree for Form with C:\\XP, xpoint.cfg holding the lines Config
    (None: no xpoint.cfg), the bridge and, when Standin, the HydraCom
    stand-in. The caller removes Tree.root."""
    tree = Tree(root or tempfile.mkdtemp(prefix="quorvix-"))
    tree.mkdir("XP")
    bridge, hydracom = programs(form)
    shutil.copyfile(bridge, tree.path("XP\\QUORVIX.EXE"))
    os.chmod(tree.path("XP\\QUORVIX.EXE"), 0o755)
    if standin:
        install_standin(form, tree, "XP")
    if config is not None:
        tree.write("XP\\XPOINT.CFG", list(config))
    return tree


def install_standin(form, tree, dos_dir):
    """Puts the HydraCom stand-in into Dos_dir as HYDRACOM.EXE."""
    tree.mkdir(dos_dir)
    target = tree.path(dos_dir + "\\HYDRACOM.EXE")
    shutil.copyfile(programs(form)[1], target)
    os.chmod(target, 0o755)


class BatchResult:
    def __init__(self, exit_code, console):
        self.exit_code = exit_code  # None when the run did not come back
        self.console = console      # what went to the console (standard output)


def batch1(list_name="BATCH1.LST", options=("-c2", "-b38400")):
    """The mailer's arguments for batch #1."""
    return list(options) + ["s", "@" + list_name]


def batch2(list_name="BATCH2.LST", options=("-c2", "-b38400")):
    return list(options) + ["r", "@" + list_name]


class Mailer:
    """Starts the bridge of one form in a tree, batch by batch."""

    def __init__(self, form):
        self.form = form

    def run(self, tree, batches, env=None, cwd="XP", before=(), after=(), redirect=True,
            timeout=120, drives=None, machine=None, xms=False):
        """Runs the bridge once for each argument list of Batches, in the DOS
        directory Cwd, with the environment variables Env added. On DOS,
        Before and After are batch lines around the runs (after "cd \\" + Cwd),
        and Redirect sends the console to a file so that it can be returned;
        without it the screen alone shows it. Drives maps further drive letters
        to host directories ({"D": path}; on DOS also ("image", path), see
        dos_engine.run). Machine picks DOSBox's video card and Xms gives DOS an
        XMS driver (DOS only). Returns a BatchResult a batch."""
        if self.form == "host":
            return self._run_host(tree, batches, env, cwd, drives)
        return self._run_dos(tree, batches, env, cwd, before, after, redirect, timeout, drives,
                             machine, xms)

    def _run_host(self, tree, batches, env, cwd, drives=None):
        env = dict(env or {})
        for letter, target in (drives or {}).items():
            env["DOSDRIVE_" + letter.upper()] = str(target)
        results = []
        for args in batches:
            result = hostrun.run(tree.root, tree.path(cwd), tree.path("XP\\QUORVIX.EXE"), args, env)
            code = result.exit_code if result.signal is None else None
            results.append(BatchResult(code, result.console + result.stderr.decode("cp437")))
        return results

    def _run_dos(self, tree, batches, env, cwd, before, after, redirect, timeout, drives=None,
                 machine=None, xms=False):
        lines = [f"set {name}={value}" for name, value in (env or {}).items()]
        lines += ["cd \\" + cwd.strip("\\")] + list(before)
        for n, args in enumerate(batches, 1):
            command = "C:\\XP\\QUORVIX.EXE " + " ".join(args)
            if redirect:
                command += f" > C:\\_OUT{n}.TXT"
            lines.append(command)
            lines += dos_batch.errorlevel_lines(f"C:\\_EL{n}.TXT")
        lines += list(after) + ["cd \\"]
        run = dos_engine.run(tree.root, lines, timeout=timeout, drives=drives, machine=machine, xms=xms)
        results = []
        for n in range(1, len(batches) + 1):
            level = tree.path(f"_EL{n}.TXT")
            code = None
            if level.is_file():
                text = level.read_text(errors="replace").strip()
                code = int(text) if text.isdigit() else None
                level.unlink()
            out = tree.path(f"_OUT{n}.TXT")
            console = ""
            if out.is_file():
                console = out.read_bytes().decode("cp437")
                out.unlink()
            results.append(BatchResult(code, console))
        if run.timed_out:
            for result in results:
                result.console += f"\n[{dos_engine.engine()} timed out]"
        return results


# ---- Reading the results --------------------------------------------------------

def text_lines(data):
    """The lines of a DOS text file as text (latin-1, so that every byte stays
    one character); fails unless every line ends in CR LF."""
    assert data is not None, "file missing"
    assert data == b"" or data.endswith(b"\r\n"), f"last line without CR LF: {data[-40:]!r}"
    text = data.decode("latin-1")
    return text.split("\r\n")[:-1] if text else []


def pattern(expected):
    """A regular expression for an expected line in which {T} marks a stamp."""
    return "^" + re.escape(expected).replace(re.escape(T), STAMP) + "$"


def mismatch(actual_lines, expected_lines):
    """None when the lines match the expected ones ({T} for a stamp), else a
    readable account of the difference."""
    if len(actual_lines) == len(expected_lines) and all(
            re.match(pattern(e), a) for a, e in zip(actual_lines, expected_lines)):
        return None
    return ("expected:\n  " + "\n  ".join(map(repr, expected_lines)) +
            "\nactual:\n  " + "\n  ".join(map(repr, actual_lines)))


LOG_HEADER = "; [Quorvix] Log File"
# Logged after "Executing:" when neither extended memory nor the swap file took
# the bridge's memory (DOS only).
SWAP_REFUSED = "Swapping to disk failed, HydraCom runs with less memory"


def log_messages(data):
    """The messages of an activity log, its header and stamps checked: one
    entry per line, "" for an empty line. Raises AssertionError on a line of
    another shape."""
    lines = text_lines(data)
    assert lines and lines[0] == LOG_HEADER, f"log header: {lines[:1]!r}"
    messages = []
    for line in lines[1:]:
        if line == "":
            messages.append("")
            continue
        match = re.match("^" + STAMP + " (?P<message>.*)$", line)
        assert match, f"log entry without stamp: {line!r}"
        messages.append(match.group("message"))
    return messages


def batch_messages(batch, tail, protocol="hydracom.exe", status=0, exit_code=0, home="C:\\XP\\",
                   list_name=None, swap_refused=False):
    """The activity log entries of one batch that ran to its end; Swap_refused
    when the bridge could not swap itself out for HydraCom."""
    list_name = list_name or f"BATCH{batch}.LST"
    messages = [
        f"Path to Quorvix version {VERSION}: {home}",
        f"Converting parameter file: {list_name}",
        f"Starting mailer session batch #{batch}",
        f"Executing: {protocol} {tail}",
        f"Errorlevel: {status}",
        "Converting log files",
        f"Quorvix {VERSION} terminated. Errorlevel: {exit_code}",
        f"Mailer session batch #{batch} terminated.",
    ]
    if swap_refused:
        messages.insert(4, SWAP_REFUSED)
    if batch == 2:
        messages.append("")
    return messages


def tail(options="por 2 spe 38400", send=None):
    """The HydraCom command tail the bridge builds; Send None means batch #2."""
    words = "res qvx~temp.log han hard"
    if options:
        words += " " + options
    if send is None:
        return words + " rec hydtemp\\ sen @quorvix.par"
    return words + " rec hydtemp\\ sen " + send

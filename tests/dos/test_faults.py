"""The bridge under faults, on the DOS build (DOSBox, FreeDOS): the cases shared
with the host (tests/lib/fault_cases.py), and the faults that only a real FAT
disk shows: a disk that fills up while the bridge writes its files, and
read-only attributes.
"""

import pathlib
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402
import fat_image  # noqa: E402
import fault_cases as faults  # noqa: E402
from parallel import run_all  # noqa: E402
import session  # noqa: E402
from session import batch1, batch2, tail  # noqa: E402

ANY = faults.ANY
fixture = bridge_cases.fixture


class DosFaults(faults.FaultCases, unittest.TestCase):
    form = "dos"


# ---- A CrossPoint directory on a small FAT disk ---------------------------------

Floppy = fat_image.Floppy
clusters = Floppy.clusters
CLUSTER = Floppy.CLUSTER


def on_floppy(floppy):
    """Every entry on the floppy, keys as Tree.snapshot() gives them with
    "A:\\" in front; the filler left out."""
    tree = session.Tree(floppy.copy_out())
    return {"A:\\" + key: value for key, value in tree.snapshot().items() if key != Floppy.FILLER}


def read_floppy(floppy, dos_path):
    return on_floppy(floppy).get("A:\\" + dos_path.upper())


# The bridge runs in A:\XP; the programs, the fixtures and the activity log
# stay on C:, so that only the bridge's own output meets the full disk.
ENV = {"QUORVIX": "C:\\XP", "HYDSCEN": "C:\\XP\\HYDSCEN.TXT"}
ON_A = {"before": ["A:", "cd \\XP"], "after": ["C:"]}
PROTOCOL = "C:\\XP\\hydracom.exe"
SCENARIO = [line.replace("FIXT\\", "C:\\XP\\FIXT\\") for line in faults.SCENARIO]
INBOUND = ["A:\\XP\\FILES\\", "-fm:A:\\XP\\MAIL\\"]


def long_name(n, letter="S"):
    """A long word for a file name in a result line, so that few lines make
    a large file."""
    return "C:\\XP\\OUT\\" + letter * 140 + "%04d.PKT" % n


def result_lines(batch, letter, count):
    """Scenario lines that make HydraCom report Count files (status Letter)."""
    return [f"{batch}:line {letter}    100 38400 bps 9999 cps 0 errors     0 1024 {long_name(n, letter)} -1"
            for n in range(count)]


def logged(batch, upto, swap_refused=False):
    """The activity log entries of a batch on A:, up to entry Upto (one more
    when the full disk took no swap file)."""
    return session.batch_messages(batch, tail(send="") if batch == 1 else tail(), protocol=PROTOCOL,
                                  swap_refused=swap_refused)[:upto + swap_refused]


@unittest.skipUnless(fat_image.have_tools(), "mtools or dosfstools missing")
class DosFatDisk(faults.FaultBase, unittest.TestCase):
    form = "dos"

    def floppy_session(self, scenario, batch1_list=faults.BATCH1_LIST, extra=None):
        """C: with the programs and fixtures, A: with the CrossPoint directory
        (and the files Extra, {DOS path: bytes})."""
        tree = self.tree()
        for name in ("PKT1.BIN", "README.BIN", "BUNDLE2.BIN", "NOTES.BIN"):
            tree.copy_fixture("XP\\FIXT\\" + name, name)
        tree.copy_fixture("XP\\OUT\\00000002.MO0", "OUTMAIL.BIN")
        tree.mkdir("XP\\LOG")
        tree.write("XP\\HYDSCEN.TXT", scenario)
        work = tempfile.mkdtemp(prefix="quorvix-floppy-")
        self.addCleanup(shutil.rmtree, work, True)
        floppy = Floppy(work)
        staging = session.Tree(floppy.staging)
        staging.write("XP\\XPOINT.CFG", ["LOGDIR=C:\\XP\\LOG"])
        staging.write("XP\\BATCH1.LST", batch1_list)
        staging.write("XP\\BATCH2.LST", INBOUND)
        staging.write("XP\\ZMTEMP.LOG", b"older zmtemp.log\r\n")
        staging.mkdir("XP\\MAIL")
        staging.mkdir("XP\\FILES")
        for key, data in (extra or {}).items():
            staging.write(key, data)
        floppy.put_on()
        return tree, floppy

    def run_on_floppy(self, tree, floppy, batches):
        return self.mailer.run(tree, batches, env=ENV, drives={"A": ("image", floppy.image)}, **ON_A)

    def snapshot(self, tree, floppy):
        return dict(tree.snapshot(), **on_floppy(floppy))

    def test_a_disk_that_fills_up_while_the_bridge_writes(self):
        """Each of the bridge's outputs meets a full disk in turn: the write
        the disk takes only in part ends the run with error 39, and every
        received file stays where it is, with the records of the session."""
        par = "A:\\XP\\QUORVIX.PAR"
        sent = result_lines(1, "h", 100)
        received = result_lines(1, "R", 100)  # HydraCom 1.00: received, whatever the name
        qvx_size = sum(len(line) for line in sent) + 2 * 70  # "line" words and two "recv" lines
        cases = [
            # name, batch #1 list, scenario, clusters in use before the output
            # that fails, the batch that fails, activity log, where the received
            # files lie, what else changes
            ("quorvix.par", ["C:\\XP\\OUT\\" + "P" * 190] * 100, SCENARIO, 0, 1, logged(1, 2), {}, {
                par: ANY}),
            ("zmtemp.log in batch #1", faults.BATCH1_LIST, SCENARIO + sent,
             # quorvix.par, HYDTEMP, HYDTAIL.TXT, the result log, two received
             # files, xptemp.log's first cluster
             1 + 1 + 1 + clusters(qvx_size) + 2 + 1, 1, logged(1, 6, swap_refused=True),
             {n: "A:\\XP\\HYDTEMP" for n in faults.BATCH1_RECEIVED}, {
                 par: b"C:\\XP\\OUT\\00000002.MO0\r\n", "A:\\XP\\ZMTEMP.LOG": ANY,
                 "A:\\XP\\XPTEMP.LOG": ANY, "A:\\XP\\QVX~TEMP.LOG": ANY}),
            ("xptemp.log in batch #1", faults.BATCH1_LIST, SCENARIO + received,
             1 + 1 + 1 + clusters(qvx_size) + 2, 1, logged(1, 6, swap_refused=True),
             {n: "A:\\XP\\HYDTEMP" for n in faults.BATCH1_RECEIVED}, {
                 par: b"C:\\XP\\OUT\\00000002.MO0\r\n", "A:\\XP\\ZMTEMP.LOG": ANY,
                 "A:\\XP\\XPTEMP.LOG": ANY, "A:\\XP\\QVX~TEMP.LOG": ANY}),
            # Batch #1 runs on a roomy disk; the disk is filled before batch #2.
            # The files are placed before zmtemp.log is written.
            ("zmtemp.log in batch #2", faults.BATCH1_LIST, SCENARIO + result_lines(2, "h", 100),
             # the result log, two received files of four clusters
             clusters(qvx_size) + 4, 2, logged(1, 9) + logged(2, 6, swap_refused=True),
             {n: "A:\\" + d for n, d in faults.PLACED.items()}, {
                 "A:\\XP\\ZMTEMP.LOG": ANY, "A:\\XP\\QVX~TEMP.LOG": ANY, "A:\\XP\\HYDTAIL.TXT": ANY, par: None,
                 **{"A:\\XP\\HYDTEMP\\" + n: None for n in faults.BATCH1_RECEIVED}}),
        ]
        runs = []
        for name, batch1_list, scenario, used, batch, *_ in cases:
            tree, floppy = self.floppy_session(scenario, batch1_list)
            runs.append((tree, floppy))

        def run(case, tree, floppy):
            name, _, _, used, batch, *_ = case
            if batch == 2:
                first = self.run_on_floppy(tree, floppy, [batch1()])
                self.assertEqual(first[0].exit_code, 0, first[0].console)
            # Two or three clusters stay free when the output that must fail
            # begins, and it needs many more (DOSBox mishandles writes to a
            # file that has no cluster yet on a disk that is already full).
            floppy.fill(used + 3)
            before = self.snapshot(tree, floppy)
            result = self.run_on_floppy(tree, floppy, [batch1() if batch == 1 else batch2()])[0]
            return before, result

        outcomes = run_all([lambda c=c, r=r: run(c, *r) for c, r in zip(cases, runs)])
        for case, (tree, floppy), (before, result) in zip(cases, runs, outcomes):
            name, _, _, _, batch, log, where, changes = case
            with self.subTest(name):
                self.assertFaultEnd(result, 39)
                self.assertRegex(result.console, r"(?i)Runtime error 039 at .*" + re.escape(name.split()[0]))
                self.assertEqual(session.log_messages(tree.read(bridge_cases.LOG)), log + [self.runtime_error(result)])
                after = self.snapshot(tree, floppy)
                self.assertNothingLost(before, after, where, dict(changes, **{
                    "XP\\HYDTAIL.TXT": None, "XP\\LOG\\QUORVIX.LOG": ANY, "A:\\XP\\HYDTAIL.TXT": ANY,
                    "A:\\XP\\HYDTEMP": ANY}))
                if name == "quorvix.par":
                    # HydraCom never ran.
                    self.assertNotIn("A:\\XP\\HYDTAIL.TXT", after)
                    self.assertNotIn("A:\\XP\\HYDTEMP", after)
                    self.assertEqual(after["A:\\XP\\ZMTEMP.LOG"], b"older zmtemp.log\r\n")
                else:
                    # HydraCom's own record of the session stays for a second look.
                    records = session.text_lines(after["A:\\XP\\QVX~TEMP.LOG"])
                    # Two received files and the hundred made up, in batch #2 the sent mail too.
                    self.assertEqual(len(records), 102 + (batch == 2), "the result log is kept whole")
                if batch == 2:
                    # Batch #1's results are kept.
                    self.assertEqual(after["A:\\XP\\XPTEMP.LOG"], before["A:\\XP\\XPTEMP.LOG"])

    def test_a_log_on_a_full_disk_stops_nothing(self):
        """The activity log's writes come up short once its disk is full; the
        entries are still shown, and the session goes on as if nothing had
        happened: the short write must not linger and end the run at the next
        strict operation."""
        tree = self.session_tree()
        tree.write("XP\\XPOINT.CFG", ["LOGDIR=A:\\LOG"])
        work = tempfile.mkdtemp(prefix="quorvix-floppy-")
        self.addCleanup(shutil.rmtree, work, True)
        floppy = Floppy(work)
        # The log owns two clusters, with room for a few entries in the last.
        old = session.dos_lines([session.LOG_HEADER] + ["12-31-95 23:59:59 an older entry %03d" % n
                                                        for n in range(47)])
        session.Tree(floppy.staging).write("LOG\\QUORVIX.LOG", old)
        floppy.put_on()
        floppy.fill(0)
        before = tree.snapshot()
        results = self.mailer.run(tree, [batch1(), batch2()], drives={"A": ("image", floppy.image)})
        self.assertExitCodes(results, [0, 0])
        tails = [tail(send=""), tail()]
        for n, result in enumerate(results):
            self.assertShown(result.console, session.batch_messages(n + 1, tails[n]))
        self.assertNothingLost(before, tree.snapshot(), faults.PLACED, {"XP\\ZMTEMP.LOG": ANY, "XP\\HYDTEMP": None})
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), faults.batch2_zmtemp("C:\\XP\\MAIL\\", "C:\\XP\\FILES\\"),
                         "zmtemp.log")
        # The log could not grow beyond its two clusters, and every older entry
        # is kept whole: each append seeks to the end after reading the tail
        # (DOSBox 0.74 otherwise writes the new lines into the older ones).
        log = read_floppy(floppy, "LOG\\QUORVIX.LOG")
        self.assertTrue(log.startswith(old), "the older entries are kept")
        self.assertLessEqual(len(log), 2 * CLUSTER + 1)
        self.assertGreater(len(old) + 17 * 40, 2 * CLUSTER, "the entries do not fit")
        if session.system(self.form) == "dosbox":
            # Once an append has come up short, DOSBox 0.74 records one byte
            # more than the file holds, so what follows is not compared.
            return
        # FreeDOS, as MS-DOS: after the older entries the new ones in order,
        # up to the end of the second cluster.
        self.assertEqual(len(log), 2 * CLUSTER)
        added = log[len(old):].decode("latin-1").split("\r\n")
        expected = session.batch_messages(1, tails[0]) + session.batch_messages(2, tails[1])
        for line, message in zip(added[:-1], expected):
            self.assertRegex(line, session.pattern(session.T + " " + message) if message else "^$")
        cut, message = added[-1], expected[len(added) - 1]  # the entry the disk's end cut
        if len(cut) > 18:
            self.assertRegex(cut[:17], "^" + session.STAMP + "$")
            self.assertTrue(message.startswith(cut[18:]), (cut, message))

    def test_read_only_files_on_a_fat_disk(self):
        """Read-only attributes are real on a FAT image. FreeDOS, like MS-DOS,
        refuses to write or delete a read-only file (error 5; the host tests
        the same, tests/host/test_faults.py): the run ends there and every
        received file waits in HYDTEMP, but for xptemp.log, which batch #2
        deletes after it has placed the files. DOSBox 0.74 does not enforce them:
        there the session simply runs through. Both rename read-only files,
        so an older inbound file that is read-only is kept under its new name
        with its attribute."""
        enforced = session.system(self.form) == "freedos"
        cases = [
            # name, file made read-only, before batch #1 or #2, exit codes where it is enforced
            ("zmtemp.log", "XP\\ZMTEMP.LOG", 1, [5, 5]),
            ("quorvix.par", "XP\\QUORVIX.PAR", 2, [0, 5]),
            ("xptemp.log", "XP\\XPTEMP.LOG", 2, [0, 5]),
            ("an older inbound file", "XP\\MAIL\\00000001.PKT", 1, [0, 0]),
        ]
        runs = []
        for name, key, _, _ in cases:
            older = {key: b"older packet"} if key.startswith("XP\\MAIL") else {}
            runs.append(self.floppy_session(SCENARIO, extra=older))

        def run(case, tree, floppy):
            _, key, when, _ = case
            if when == 1:
                floppy.read_only(key)
            first = self.run_on_floppy(tree, floppy, [batch1()])
            if when == 2:
                floppy.read_only(key)
            kept = read_floppy(floppy, key)
            return first + self.run_on_floppy(tree, floppy, [batch2()]), kept

        outcomes = run_all([lambda c=c, r=r: run(c, *r) for c, r in zip(cases, runs)])
        for (name, key, _, codes), (tree, floppy), (results, kept) in zip(cases, runs, outcomes):
            with self.subTest(name):
                refused = enforced and codes != [0, 0]
                self.assertExitCodes(results, codes if enforced else [0, 0])
                after = on_floppy(floppy)
                waiting = refused and name != "xptemp.log"
                for received, (source, mail) in faults.RECEIVED.items():
                    where = "XP\\HYDTEMP\\" if waiting else "XP\\MAIL\\" if mail else "XP\\FILES\\"
                    self.assertEqual(after.get("A:\\" + where + received), fixture(source), received)
                if refused:
                    self.assertEqual(after.get("A:\\" + key), kept, "the read-only file is untouched")
                    self.assertRegex(floppy.attributes(key), r"^\s*A?\s*R\s")
                    continue
                for gone in ("XP\\HYDTEMP", "XP\\QUORVIX.PAR", "XP\\XPTEMP.LOG", "XP\\QVX~TEMP.LOG"):
                    self.assertNotIn("A:\\" + gone, after)
                self.assertLines(after["A:\\XP\\ZMTEMP.LOG"],
                                 faults.batch2_zmtemp("A:\\XP\\MAIL\\", "A:\\XP\\FILES\\"), "zmtemp.log")
                if name == "an older inbound file":
                    self.assertEqual(after["A:\\XP\\MAIL\\00000001.PK1"], b"older packet")
                    self.assertRegex(floppy.attributes("XP\\MAIL\\00000001.PK1"), r"^\s*A?\s*R\s")

    def test_many_received_files_move_out_of_a_fat_directory(self):
        # HYDTEMP spans several clusters; the search through it goes on while
        # its entries move away, and must still find every one.
        names = [f"F{n:05d}." + ("PKT", f"MO{n % 10}", "ZIP")[n % 3] for n in range(120)]
        tree, floppy = self.floppy_session([f"1:recv C:\\XP\\NEWS.TXT {name}" for name in names])
        tree.copy_fixture("XP\\NEWS.TXT", "NEWS.BIN")
        results = self.run_on_floppy(tree, floppy, [batch1(), batch2()])
        self.assertExitCodes(results, [0, 0])
        after = on_floppy(floppy)
        news = fixture("NEWS.BIN")
        self.assertEqual({key for key in after if "\\HYDTEMP" in key}, set())
        for name in names:
            where = "A:\\XP\\FILES\\" if name.endswith(".ZIP") else "A:\\XP\\MAIL\\"
            self.assertEqual(after.get(where + name), news, name)
        self.assertEqual(len(session.text_lines(after["A:\\XP\\ZMTEMP.LOG"])), len(names))


if __name__ == "__main__":
    unittest.main()

"""The bridge under faults, the cases both forms share: moves the operating
system refuses, inbound names that run out, a log that cannot be written,
HydraCom ending abnormally.

The mailer hands every received file to the bridge once; a fault that loses
or damages one cannot be undone. So besides the exit code, the message and the
activity log, every case checks that nothing is lost: each file HydraCom
received lies exactly once, byte for byte, in HYDTEMP or in its inbound
directory, and every file that was there before is still there, unchanged,
unless the bridge is meant to change it.

The cases are mixins: tests/host/test_faults.py runs them on the host and adds
read-only files and files that outgrow a size limit; tests/dos/test_faults.py
runs them under DOS and adds the faults only a real FAT disk shows.
"""

import pathlib
import re
import shutil
import tempfile

import bridge_cases
from parallel import run_all
import session
from bridge_cases import LOG, converting, fixture, placing
from session import T, batch1, batch2, tail

# A file that the run may create, replace or delete without breaking a rule.
ANY = object()

# What HydraCom receives in the session of these cases: name in HYDTEMP,
# fixture, and whether it is mail (the rest goes to the file inbound).
RECEIVED = {
    "00000001.PKT": ("PKT1.BIN", True),
    "README.TXT": ("README.BIN", False),
    "0000FFFE.TU0": ("BUNDLE2.BIN", True),
    "NOTES.ZIP": ("NOTES.BIN", False),
}
BATCH1_RECEIVED = ("00000001.PKT", "README.TXT")
# Where each of them lies after a session that ran through.
PLACED = {name: "XP\\MAIL" if mail else "XP\\FILES" for name, (_, mail) in RECEIVED.items()}
RECEIVED_IN_HYDTEMP = {name: "XP\\HYDTEMP" for name in RECEIVED}
SCENARIO = [
    "1:recv FIXT\\PKT1.BIN 00000001.PKT 400",
    "1:recv FIXT\\README.BIN README.TXT",
    "2:recv FIXT\\BUNDLE2.BIN 0000FFFE.TU0 1000",
    "2:send",
    "2:recv FIXT\\NOTES.BIN NOTES.ZIP",
]
BATCH1_LIST = ["C:\\XP\\OUT\\00000002.MO0"]
INBOUND = ["C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"]

# Outputs of every session: the stand-in's record of its command tails and the
# receive directory.
SESSION_OUTPUTS = {"XP\\HYDTAIL.TXT": ANY, "XP\\HYDTEMP": ANY}

def zm_line(name, where=""):
    """The zmtemp.log line of a file of RECEIVED (or of the sent mail)."""
    if name == "00000002.MO0":
        return f"z {T}  C:\\XP\\OUT\\00000002.MO0, 640 bytes, 1 s, 0 cps"
    rates = {"00000001.PKT": "2 s, 400 cps", "0000FFFE.TU0": "3 s, 1000 cps"}
    size = len(fixture(RECEIVED[name][0]))
    return f"Z {T}  {where}{name}, {size} bytes, {rates.get(name, '1 s, 0 cps')}"


def batch2_zmtemp(mail, files, where=None):
    """zmtemp.log of batch #2 of the session, with the inbound prefixes. With
    Where ({name: directory}, PLACED when None), a file that lies elsewhere
    than in its inbound directory is still in HYDTEMP: a failure ("E") with
    that path."""
    where = PLACED if where is None else where
    lines = []
    for name in ("0000FFFE.TU0", "00000002.MO0", "NOTES.ZIP", "00000001.PKT", "README.TXT"):
        if name == "00000002.MO0":
            lines.append(zm_line(name))
        elif where.get(name, "XP\\HYDTEMP") == "XP\\HYDTEMP":
            lines.append("E" + zm_line(name, "HYDTEMP\\")[1:])
        else:
            lines.append(zm_line(name, mail if RECEIVED[name][1] else files))
    return lines


class FaultBase(bridge_cases.Base):
    def session_tree(self, batch2_list=INBOUND, scenario=SCENARIO, batch1_list=BATCH1_LIST):
        return bridge_cases.mail_tree(self, batch1_list, batch2_list, scenario)

    def run_trees(self, runs):
        """Runs (tree, batches, options) triples at the same time; the
        BatchResults of each."""
        return run_all([lambda r=run: self.mailer.run(r[0], r[1], **r[2]) for run in runs])

    def assertFaultEnd(self, result, code, message=True):
        """The run ended with Code; with Message, after "Runtime error NNN at
        LOCATION." on the console (and nothing after it)."""
        self.assertEqual(result.exit_code, code, result.console)
        if message:
            self.assertRegex(result.console, r"Runtime error %03d at \S[^\r\n]*\.\r?\n?$" % code)
        else:
            self.assertNotIn("Runtime error", result.console)

    def runtime_error(self, result):
        """The "Runtime error NNN at LOCATION." line on the console of Result;
        the activity log must end with the same text."""
        shown = re.findall(r"Runtime error \d{3} at [^\r\n]*\.", result.console)
        self.assertTrue(shown, f"no runtime error on the console:\n{result.console}")
        return shown[-1]

    def assertShown(self, console, messages):
        """Every non-empty message is on the console, in this order."""
        position = 0
        for message in messages:
            if not message:
                continue
            found = console.find(message + "\r\n", position)
            self.assertGreaterEqual(found, 0, f"{message!r} not shown (in order):\n{console}")
            position = found + len(message)

    def assertNothingLost(self, before, after, where, changes=None, files=None):
        """Where maps each file HydraCom received (a name of RECEIVED, or of
        Files, which maps names to bytes) to the directory ("XP\\HYDTEMP",
        "XP\\MAIL", ...) it must lie in now: it must be there with its bytes,
        and nowhere else under its name. Every entry of Before must be in After
        unchanged, unless Changes says otherwise (None: gone; bytes: now this;
        ANY: anything). An entry that is new in After must be a received file
        or be named in Changes."""
        changes = dict(SESSION_OUTPUTS, **(changes or {}))
        received = set()
        for name, directory in where.items():
            data = files[name] if files and name in files else fixture(RECEIVED[name][0])
            holding = sorted(key for key, value in after.items()
                             if key.rsplit("\\", 1)[-1] == name and value == data)
            self.assertEqual(holding, [directory + "\\" + name], f"where the received {name} lies now")
            received.add(directory + "\\" + name)
        for key, value in before.items():
            expected = changes.get(key, value)
            if expected is ANY or key in received:
                continue
            if expected is None and value is not None:
                self.assertFalse(key in after, f"{key} should be gone")
            else:
                self.assertTrue(key in after, f"{key} was lost")
                self.assertTrue(after[key] == expected, f"{key} changed")
        for key in after:
            if key not in before and key not in received:
                self.assertTrue(key in changes, f"unexpected new entry {key}")
                if changes[key] is not ANY:
                    self.assertTrue(after[key] == changes[key], f"{key} does not hold what it should")


class FaultCases(FaultBase):
    def test_refused_moves_leave_the_rest_in_hydtemp(self):
        other = tempfile.mkdtemp(prefix="quorvix-drive-d-")
        self.addCleanup(shutil.rmtree, other, True)
        for name in ("FILES", "MAIL"):
            pathlib.Path(other, name).mkdir()
        mail_placed = {"00000001.PKT": "XP\\MAIL", "0000FFFE.TU0": "XP\\MAIL"}
        files_placed = {"README.TXT": "XP\\FILES", "NOTES.ZIP": "XP\\FILES"}
        refused = "the move was refused"
        other_drive = "the directory is on another drive"
        cases = [
            # batch #2 list, exit code, mail and file prefixes in zmtemp.log,
            # where each file lies, directories made beforehand, the files left
            # in HYDTEMP with the reason the log gives
            # Another drive refuses every file alike: after the first refusal
            # nothing more is tried.
            ("both inbound directories on another drive", ["D:\\FILES\\", "-fm:D:\\MAIL\\"], 17,
             "D:\\MAIL\\", "D:\\FILES\\", {}, [], {"0000FFFE.TU0": other_drive}),
            ("only the file inbound on another drive", ["D:\\FILES\\", "-fm:C:\\XP\\MAIL\\"], 17,
             "C:\\XP\\MAIL\\", "D:\\FILES\\", mail_placed, [], {"README.TXT|NOTES.ZIP": other_drive}),
            # Any other refusal leaves that file and places the rest; the run
            # ends with the first refusal after them.
            ("a directory named like the first mail to move", INBOUND, 5, "C:\\XP\\MAIL\\", "C:\\XP\\FILES\\",
             dict(files_placed, **{"00000001.PKT": "XP\\MAIL"}), ["XP\\MAIL\\0000FFFE.TU0"],
             {"0000FFFE.TU0": "a directory has that name"}),
            # (An inbound directory that does not exist stops every move before
            # the first: bridge_cases.SessionCases.)
        ]
        runs = []
        for name, batch2_list, *_, directories, _ in cases:
            tree = self.session_tree(batch2_list)
            for directory in directories:
                tree.mkdir(directory)
            runs.append((tree, tree.snapshot()))
        results = self.run_trees([(tree, [batch1(), batch2()], {"drives": {"D": other}}) for tree, _ in runs])
        for (name, _, code, mail, files, moved, _, left), (tree, before), result in zip(cases, runs, results):
            with self.subTest(name):
                self.assertEqual(result[0].exit_code, 0, result[0].console)
                self.assertFaultEnd(result[1], code)
                messages = session.log_messages(tree.read(LOG))
                start = session.batch_messages(1, tail(send="")) + placing(2)
                self.assertEqual(messages[:len(start)], start)
                # Each file left behind is named with its reason, in the order
                # the search found them; then zmtemp.log is written, and the
                # run ends, without termination entries.
                self.assertEqual(messages[-2:], ["Converting log files", self.runtime_error(result[1])])
                lefts = messages[len(start):-2]
                if code == 17:
                    names = list(left)[0].split("|")
                    self.assertEqual(len(lefts), 1, lefts)
                    self.assertIn(lefts[0], [f"Left in HYDTEMP: {n} ({other_drive})" for n in names])
                else:
                    self.assertCountEqual(lefts, [f"Left in HYDTEMP: {n} ({why})" for n, why in left.items()])
                first = lefts[0].split()[3]
                self.assertEqual(messages[-1], "Runtime error %03d at MoveInbound/rename HYDTEMP\\%s."
                                 % (code, first))
                # zmtemp.log, written after the placement, says where each file is.
                self.assertLines(tree.read("XP\\ZMTEMP.LOG"),
                                 batch2_zmtemp(mail, files, dict(RECEIVED_IN_HYDTEMP, **moved)), "zmtemp.log")
                where = {n: moved.get(n, "XP\\HYDTEMP") for n in RECEIVED}
                self.assertNothingLost(before, tree.snapshot(), where, {
                    "XP\\QUORVIX.PAR": None,  # deleted before the first move
                    "XP\\ZMTEMP.LOG": ANY, "XP\\LOG\\QUORVIX.LOG": ANY})
                self.assertGone(tree, "XP\\XPTEMP.LOG", "XP\\QVX~TEMP.LOG")
        self.assertEqual(sorted(p.name for p in pathlib.Path(other).rglob("*")), ["FILES", "MAIL"],
                         "nothing reached drive D:")

    def test_a_missing_send_list_stops_batch2_before_any_move(self):
        tree = self.session_tree()
        self.assertExitCodes(self.run_batches(tree, [batch1()]), [0])
        tree.path("XP\\QUORVIX.PAR").unlink()
        before = tree.snapshot()
        result = self.mailer.run(tree, [batch2()])[0]
        self.assertFaultEnd(result, 2)
        self.assertEqual(session.log_messages(tree.read(LOG))[-7:], converting(2) + [
            "Runtime error 002 at PlaceInboundFiles/delete quorvix.par."])
        # HydraCom found no send list and sent nothing; the received files
        # stay in HYDTEMP, and zmtemp.log says so.
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), [
            line for line in batch2_zmtemp("C:\\XP\\MAIL\\", "C:\\XP\\FILES\\", RECEIVED_IN_HYDTEMP)
            if not line.startswith("z ")], "zmtemp.log")
        self.assertNothingLost(before, tree.snapshot(), {n: "XP\\HYDTEMP" for n in RECEIVED}, {
            "XP\\ZMTEMP.LOG": ANY, "XP\\XPTEMP.LOG": None, "XP\\QVX~TEMP.LOG": None,
            "XP\\LOG\\QUORVIX.LOG": ANY})

    def test_inbound_names_running_out(self):
        # The old ABCD0009.PKT and the names it could move to, in the mail inbound.
        # The alternative ending in "T" is the name itself, so 34 files take them all.
        names = ["ABCD0009.PKT"] + ["ABCD0009.PK" + c for c in "123456789ABCDEFGHIJKLMNOPQRSUVWXYZ"]
        scenario = ["1:recv FIXT\\BUNDLE1.BIN 0000FFFE.MO1", "2:recv FIXT\\PKT2.BIN ABCD0009.PKT",
                    "2:recv FIXT\\NOTES.BIN NOTES.ZIP", "2:send"]
        files = {"0000FFFE.MO1": fixture("BUNDLE1.BIN"), "ABCD0009.PKT": fixture("PKT2.BIN"),
                 "NOTES.ZIP": fixture("NOTES.BIN")}
        cases = [
            # names taken, exit code, where the received files lie, what else changes
            # The file without a free name stays; the others are placed all the same.
            (names, 99, {"0000FFFE.MO1": "XP\\MAIL", "ABCD0009.PKT": "XP\\HYDTEMP", "NOTES.ZIP": "XP\\FILES"},
             {}),
            # ABCD0009.PKZ, the last name tried, is free: the old file takes it.
            (names[:-1], 0, {"0000FFFE.MO1": "XP\\MAIL", "ABCD0009.PKT": "XP\\MAIL", "NOTES.ZIP": "XP\\FILES"},
             {"XP\\MAIL\\ABCD0009.PKZ": b"older 0", "XP\\HYDTEMP": None}),
        ]
        runs = []
        for taken, *_ in cases:
            tree = self.session_tree(scenario=scenario)
            for n, name in enumerate(taken):
                tree.write("XP\\MAIL\\" + name, b"older %d" % n)
            runs.append((tree, tree.snapshot()))
        results = self.run_trees([(tree, [batch1(), batch2()], {}) for tree, _ in runs])
        for (taken, code, where, changes), (tree, before), result in zip(cases, runs, results):
            with self.subTest(taken=len(taken)):
                self.assertEqual(result[0].exit_code, 0, result[0].console)
                self.assertFaultEnd(result[1], code, message=False)
                if code == 99:
                    # After the rest: the file and why, and how the run ended.
                    self.assertLog(tree, session.batch_messages(1, tail(send="")) + placing(2) + [
                        "Left in HYDTEMP: ABCD0009.PKT (no free name to keep the older file)",
                        "Converting log files", f"Quorvix {session.VERSION} terminated. Errorlevel: 99"])
                else:
                    self.assertGone(tree, "XP\\HYDTEMP")
                self.assertNothingLost(before, tree.snapshot(), where, dict(changes, **{
                    "XP\\QUORVIX.PAR": None, "XP\\ZMTEMP.LOG": ANY, "XP\\LOG\\QUORVIX.LOG": ANY}), files)

    def test_received_files_named_like_the_bridges_own(self):
        # No inbound directories: everything lands in C:\XP, where the send
        # list and the deferred results of batch #1 lie under the same names.
        # The send list is gone before anything moves, yet a received
        # QUORVIX.PAR, like a received XPTEMP.LOG, is a file the bridge reads
        # there: both stay in HYDTEMP, and zmtemp.log says so.
        tree = self.session_tree(batch2_list=["; no directories"], scenario=[
            "1:recv FIXT\\PKT1.BIN QUORVIX.PAR", "2:recv FIXT\\NOTES.BIN XPTEMP.LOG", "2:send"])
        before = tree.snapshot()
        self.assertExitCodes(self.run_batches(tree, [batch1(), batch2()]), [0, 0])
        self.assertNothingLost(before, tree.snapshot(), {"QUORVIX.PAR": "XP\\HYDTEMP", "XPTEMP.LOG": "XP\\HYDTEMP"}, {
            "XP\\ZMTEMP.LOG": ANY, "XP\\LOG\\QUORVIX.LOG": ANY, "XP\\HYDTEMP": ANY},
            files={"QUORVIX.PAR": fixture("PKT1.BIN"), "XPTEMP.LOG": fixture("NOTES.BIN")})
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), [
            f"E {T}  HYDTEMP\\XPTEMP.LOG, 999 bytes, 1 s, 0 cps", zm_line("00000002.MO0"),
            f"E {T}  HYDTEMP\\QUORVIX.PAR, 800 bytes, 1 s, 0 cps"], "zmtemp.log")

    def test_a_session_broken_off_after_batch1(self):
        # Batch #1 runs again before any batch #2 (the mailer redials): the
        # remote offers the same files again and HydraCom skips what HYDTEMP
        # holds already, so what the first one received reaches the inbound
        # directories and zmtemp.log once.
        tree = self.session_tree()
        before = tree.snapshot()
        self.assertExitCodes(self.run_batches(tree, [batch1(), batch1(), batch2()]), [0, 0, 0])
        self.assertNothingLost(before, tree.snapshot(), PLACED, {
            "XP\\ZMTEMP.LOG": ANY, "XP\\LOG\\QUORVIX.LOG": ANY, "XP\\HYDTEMP": None})
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), batch2_zmtemp("C:\\XP\\MAIL\\", "C:\\XP\\FILES\\"),
                         "zmtemp.log")

    def test_a_log_that_cannot_be_written_stops_nothing(self):
        cases = [
            # name, xpoint.cfg, what to do to the tree beforehand
            ("log directory missing", "LOGDIR=C:\\XP\\NOLOG", lambda tree: None),
            ("log file name taken by a directory", "LOGDIR=C:\\XP\\LOG",
             lambda tree: tree.mkdir("XP\\LOG\\QUORVIX.LOG")),
        ] + self.unwritable_logs()
        runs = []
        for _, config, prepare in cases:
            tree = self.session_tree()
            tree.write("XP\\XPOINT.CFG", [config])
            prepare(tree)
            runs.append((tree, tree.snapshot()))
        results = self.run_trees([(tree, [batch1(), batch2()], {}) for tree, _ in runs])
        tails = [tail(send=""), tail()]
        for (name, *_), (tree, before), result in zip(cases, runs, results):
            with self.subTest(name):
                self.assertEqual([r.exit_code for r in result], [0, 0], result[1].console)
                for n, batch in enumerate(result):
                    self.assertShown(batch.console, session.batch_messages(n + 1, tails[n]))
                # No log anywhere, and one that was there is unchanged.
                self.assertNothingLost(before, tree.snapshot(), PLACED, {"XP\\ZMTEMP.LOG": ANY, "XP\\HYDTEMP": None})

    def unwritable_logs(self):
        """Further cases of a log that cannot be written, for one form."""
        return []

    def test_hydracom_ending_abnormally_in_batch2_still_places_the_files(self):
        tree = self.session_tree(scenario=SCENARIO + ["2:signal 15"])
        before = tree.snapshot()
        results = self.run_batches(tree, [batch1(), batch2()])
        self.assertExitCodes(results, [0, 1])
        messages = session.log_messages(tree.read(LOG))
        status = [int(m.split()[1]) for m in messages if re.match(r"^Errorlevel: \d+$", m)]
        self.assertEqual(status[0], 0)
        self.assertGreaterEqual(status[1], 256, messages)
        self.assertEqual(messages, session.batch_messages(1, tail(send=""))
                         + session.batch_messages(2, tail(), status=status[1], exit_code=1))
        self.assertNothingLost(before, tree.snapshot(), PLACED, {
            "XP\\ZMTEMP.LOG": ANY, "XP\\LOG\\QUORVIX.LOG": ANY, "XP\\HYDTEMP": None})
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), batch2_zmtemp("C:\\XP\\MAIL\\", "C:\\XP\\FILES\\"),
                         "zmtemp.log")

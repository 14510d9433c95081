"""End-to-end cases of the bridge, shared by its host and DOS forms.

Each class here is a mixin; tests/host/test_bridge_*.py and
tests/dos/test_bridge_*.py combine it with unittest.TestCase and a Form.
A case lays out a CrossPoint tree (session.py), writes the transfer lists and
a scenario for the HydraCom stand-in (tools/hydracom_standin/), runs the
mailer's batches and compares what the bridge left with what the mailer and
the user must find: zmtemp.log, the activity log, the inbound directories.
Expected lines mark a date and time stamp with {T}.
"""

import re
import shutil

import session
from parallel import run_all
from session import T, batch1, batch2, tail

LOG = "XP\\LOG\\QUORVIX.LOG"
BANNER_VERSION = f"v{session.VERSION}, released {session.RELEASED}"


def fixture(name):
    return (session.FIXTURES / name).read_bytes()


class Base:
    form = None

    def setUp(self):
        self.mailer = session.Mailer(self.form)

    def tree(self, **options):
        tree = session.lay_out(self.form, **options)
        self.addCleanup(shutil.rmtree, tree.root, True)
        return tree

    def run_batches(self, tree, batches, **options):
        results = self.mailer.run(tree, batches, **options)
        for n, result in enumerate(results, 1):
            self.assertIsNotNone(result.exit_code, f"run {n} did not come back:\n{result.console}")
        return results

    def assertExitCodes(self, results, expected):
        actual = [r.exit_code for r in results]
        consoles = "\n---\n".join(r.console for r in results)
        self.assertEqual(actual, expected, f"exit codes; console:\n{consoles}")

    def assertLines(self, data, expected, what):
        self.assertIsNotNone(data, f"{what} is missing")
        problem = session.mismatch(session.text_lines(data), expected)
        if problem:
            self.fail(f"{what}:\n{problem}")

    def assertLog(self, tree, expected, path=LOG):
        data = tree.read(path)
        self.assertIsNotNone(data, f"no activity log {path}")
        self.assertEqual(session.log_messages(data), expected, f"activity log {path}")

    def assertTails(self, tree, expected):
        """The command tails HydraCom got, one per run (the stand-in records
        the words joined by one blank)."""
        recorded = session.text_lines(tree.read("XP\\HYDTAIL.TXT") or b"")
        self.assertEqual(recorded, [" ".join(t.split()) for t in expected], "HydraCom command tails")

    def assertGone(self, tree, *paths):
        for path in paths:
            self.assertFalse(tree.exists(path), f"{path} should be gone")


# ---- Whole sessions ------------------------------------------------------------

def mail_tree(case, batch1_list, batch2_list, scenario):
    """A tree for a session: fixtures in C:\\XP\\FIXT, the outgoing files,
    empty inbound directories, the two lists and the stand-in's scenario."""
    tree = case.tree()
    for name in ("PKT1.BIN", "PKT2.BIN", "BUNDLE1.BIN", "BUNDLE2.BIN", "NOTES.BIN", "BIG.BIN",
                 "README.BIN"):
        tree.copy_fixture("XP\\FIXT\\" + name, name)
    tree.copy_fixture("XP\\OUT\\00000002.MO0", "OUTMAIL.BIN")
    tree.copy_fixture("XP\\NEWS.TXT", "NEWS.BIN")
    tree.write("XP\\0000FFFE.REQ", ["FILES", "NODELIST"])
    for directory in ("XP\\MAIL", "XP\\FILES", "XP\\LOG"):
        tree.mkdir(directory)
    tree.write("XP\\BATCH1.LST", batch1_list)
    tree.write("XP\\BATCH2.LST", batch2_list)
    tree.write("XP\\HYDSCEN.TXT", scenario)
    return tree


class SessionCases(Base):
    """Batch #1 then batch #2 of a mail session, as the mailer runs them."""

    def test_mail_and_files_both_ways(self):
        # HydraCom 1.00's result letters, and the older ones: the same session.
        for letters in ([], ["letters older"]):
            with self.subTest(letters=letters):
                self.mail_and_files_both_ways(letters)

    def mail_and_files_both_ways(self, letters):
        tree = mail_tree(self, [
            "; mail and files for 2:2490/1",
            "C:\\XP\\OUT\\00000002.MO0",
            "-z",
            "NEWS.TXT",
            "0000FFFE.REQ",
        ], [
            "; where received files go",
            "C:\\XP\\FILES\\",
            "-fm:C:\\XP\\MAIL\\",
        ], letters + [
            "; batch #1: mail and a text file arrive, the file request goes out",
            "1:recv FIXT\\PKT1.BIN 00000001.PKT 400",
            "1:send",
            "1:recv FIXT\\BUNDLE1.BIN 0000FFFE.MO1",
            "1:recv FIXT\\README.BIN README.TXT",
            "1:line X    100 38400 bps    0 cps 0 errors     0 1024 BROKEN.ZIP -1",
            "; batch #2: the mail goes out, more mail and a file arrive",
            "2:recv FIXT\\BUNDLE2.BIN 0000FFFE.TU0 1000",
            "2:send",
            "2:recv FIXT\\NOTES.BIN NOTES.ZIP 250 3",
            "2:line x      0 38400 bps 9999 cps 1 errors     0 1024 C:\\XP\\OUT\\LOST.PKT -1",
        ])
        tree.copy_fixture("XP\\FILES\\README.TXT", "OLDREAD.BIN")

        first = self.run_batches(tree, [batch1()])
        self.assertExitCodes(first, [0])
        self.assertEqual(tree.read("XP\\QUORVIX.PAR"),
                         b"C:\\XP\\OUT\\00000002.MO0\r\nC:\\XP\\NEWS.TXT\r\n", "quorvix.par")
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), [
            f"z {T}  0000FFFE.REQ, 17 bytes, 1 s, 0 cps",
            f"e {T}  BROKEN.ZIP, 100 bytes, 1 s, 0 cps",
        ], "zmtemp.log after batch #1")
        self.assertLines(tree.read("XP\\XPTEMP.LOG"), [
            f"Z {T}  \xfa00000001.PKT, 800 bytes, 2 s, 400 cps",
            f"Z {T}  \xfa0000FFFE.MO1, 1234 bytes, 1 s, 0 cps",
            f"Z {T}  \xfeREADME.TXT, 41 bytes, 1 s, 0 cps",
        ], "xptemp.log after batch #1")
        self.assertEqual(tree.listing("XP\\HYDTEMP"), {
            "00000001.PKT": fixture("PKT1.BIN"),
            "0000FFFE.MO1": fixture("BUNDLE1.BIN"),
            "README.TXT": fixture("README.BIN"),
        }, "HYDTEMP between the batches")
        self.assertGone(tree, "XP\\QVX~TEMP.LOG")

        second = self.run_batches(tree, [batch2()])
        self.assertExitCodes(second, [0])
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), [
            f"Z {T}  C:\\XP\\MAIL\\0000FFFE.TU0, 3000 bytes, 3 s, 1000 cps",
            f"z {T}  C:\\XP\\OUT\\00000002.MO0, 640 bytes, 1 s, 0 cps",
            f"z {T}  C:\\XP\\NEWS.TXT, 111 bytes, 1 s, 0 cps",
            f"Z {T}  C:\\XP\\FILES\\NOTES.ZIP, 999 bytes, 3 s, 250 cps, 3 errors",
            f"E {T}  C:\\XP\\OUT\\LOST.PKT, 0 bytes, 1 s, 0 cps, 1 errors",
            f"Z {T}  C:\\XP\\MAIL\\00000001.PKT, 800 bytes, 2 s, 400 cps",
            f"Z {T}  C:\\XP\\MAIL\\0000FFFE.MO1, 1234 bytes, 1 s, 0 cps",
            f"Z {T}  C:\\XP\\FILES\\README.TXT, 41 bytes, 1 s, 0 cps",
        ], "zmtemp.log after batch #2")
        self.assertEqual(tree.listing("XP\\MAIL"), {
            "00000001.PKT": fixture("PKT1.BIN"),
            "0000FFFE.MO1": fixture("BUNDLE1.BIN"),
            "0000FFFE.TU0": fixture("BUNDLE2.BIN"),
        }, "mail inbound")
        self.assertEqual(tree.listing("XP\\FILES"), {
            "README.TXT": fixture("README.BIN"),
            "README.TX1": fixture("OLDREAD.BIN"),
            "NOTES.ZIP": fixture("NOTES.BIN"),
        }, "file inbound")
        self.assertGone(tree, "XP\\HYDTEMP", "XP\\QUORVIX.PAR", "XP\\XPTEMP.LOG", "XP\\QVX~TEMP.LOG")
        self.assertEqual(tree.read("XP\\OUT\\00000002.MO0"), fixture("OUTMAIL.BIN"),
                         "sent files stay for the mailer")
        tails = [tail(send="0000FFFE.REQ"), tail()]
        self.assertTails(tree, tails)
        self.assertLog(tree, session.batch_messages(1, tails[0]) + session.batch_messages(2, tails[1]))

    def test_collision_in_inbound_and_failed_reception(self):
        tree = mail_tree(self, ["C:\\XP\\OUT\\00000002.MO0"],
                         ["C:\\XP\\FILES\\", "-fmx:C:\\XP\\MAIL\\"], [
            "1:recv FIXT\\PKT2.BIN ABCD0002.PKT",
            "1:fail FIXT\\HUGE.BIN BIGFILE.ZIP",
            "1:fail FIXT\\BIG.BIN SMALL.ZIP",  # under 1 KB received: HydraCom deletes it
            "2:send",
            "2:recv FIXT\\BUNDLE2.BIN 0000FFFE.SA1",
        ])
        tree.write("XP\\FIXT\\HUGE.BIN", fixture("BIG.BIN") * 2)
        tree.write("XP\\MAIL\\ABCD0002.PKT", b"older packet")
        tree.write("XP\\MAIL\\ABCD0002.PK1", b"oldest packet")

        results = self.run_batches(tree, [batch1(), batch2()])
        self.assertExitCodes(results, [0, 0])
        self.assertEqual(tree.listing("XP\\MAIL"), {
            "ABCD0002.PKT": fixture("PKT2.BIN"),
            "ABCD0002.PK1": b"oldest packet",
            "ABCD0002.PK2": b"older packet",
            "0000FFFE.SA1": fixture("BUNDLE2.BIN"),
        }, "mail inbound")
        self.assertEqual(tree.listing("XP\\FILES"), {}, "file inbound")
        # The broken reception stays where HydraCom left it, and so does HYDTEMP.
        left = tree.listing("XP\\HYDTEMP")
        self.assertEqual(sorted(left), ["BAD-XFER.000", "BAD-XFER.LOG"], "HYDTEMP after batch #2")
        self.assertEqual(left["BAD-XFER.000"], fixture("BIG.BIN"))
        self.assertRegex(left["BAD-XFER.LOG"], rb"^BIGFILE.ZIP BAD-XFER.000 4002 [0-7]+\r\n$")
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), [
            f"z {T}  C:\\XP\\OUT\\00000002.MO0, 640 bytes, 1 s, 0 cps",
            f"Z {T}  C:\\XP\\MAIL\\0000FFFE.SA1, 3000 bytes, 1 s, 0 cps",
            f"Z {T}  C:\\XP\\MAIL\\ABCD0002.PKT, 512 bytes, 1 s, 0 cps",
        ], "zmtemp.log after batch #2")
        self.assertGone(tree, "XP\\QUORVIX.PAR", "XP\\XPTEMP.LOG", "XP\\QVX~TEMP.LOG")
        # No request: the send clause of batch #1 is empty.
        tails = [tail(send=""), tail()]
        self.assertTails(tree, tails)
        # Each unfinished reception has its entry, once.
        second = session.batch_messages(2, tails[1])
        at = second.index("Converting log files")
        second[at:at] = ["Left in HYDTEMP: BAD-XFER.000 (HydraCom resumes it at a later session)",
                         "Left in HYDTEMP: BAD-XFER.LOG (HydraCom's list of unfinished receptions)"]
        self.assertLog(tree, session.batch_messages(1, tails[0]) + second)

    def test_a_missing_inbound_directory_is_named_and_nothing_moves(self):
        for kind, lines in [("mail", ["C:\\XP\\FILES\\", "-fm:C:\\XP\\NOMAIL\\"]),
                            ("file", ["C:\\XP\\NOFILES\\", "-fm:C:\\XP\\MAIL\\"])]:
            with self.subTest(kind):
                tree = mail_tree(self, ["C:\\XP\\OUT\\00000002.MO0"], lines, [
                    "1:recv FIXT\\PKT1.BIN 00000001.PKT",
                    "2:send",
                    "2:recv FIXT\\NOTES.BIN NOTES.ZIP",
                ])
                results = self.run_batches(tree, [batch1(), batch2()])
                self.assertExitCodes(results, [0, 95])
                self.assertEqual(tree.listing("XP\\HYDTEMP"), {
                    "00000001.PKT": fixture("PKT1.BIN"), "NOTES.ZIP": fixture("NOTES.BIN")})
                self.assertEqual(tree.listing("XP\\MAIL"), {})
                self.assertEqual(tree.listing("XP\\FILES"), {})
                # zmtemp.log says where the files are, kept back in HYDTEMP:
                # failures for the mailer; the mail went out.
                self.assertLines(tree.read("XP\\ZMTEMP.LOG"), [
                    f"z {T}  C:\\XP\\OUT\\00000002.MO0, 640 bytes, 1 s, 0 cps",
                    f"E {T}  HYDTEMP\\NOTES.ZIP, 999 bytes, 1 s, 0 cps",
                    f"E {T}  HYDTEMP\\00000001.PKT, 800 bytes, 1 s, 0 cps",
                ], "zmtemp.log after batch #2")
                self.assertGone(tree, "XP\\QUORVIX.PAR", "XP\\XPTEMP.LOG")
                missing = lines[0] if kind == "file" else lines[1][4:]
                second = session.batch_messages(2, tail(), exit_code=95)
                second[3:3] = [f"Error: the {kind} inbound directory {missing} does not exist",
                               "Received files stay in HYDTEMP, and zmtemp.log names them there"]
                second.insert(second.index("Converting log files"),
                              "Left in HYDTEMP: every received file (an inbound directory does not exist)")
                self.assertLog(tree, session.batch_messages(1, tail(send="")) + second)

    def test_no_inbound_directories_and_other_options(self):
        # Only a request to send, and a batch #2 list that names no directory:
        # everything received lands in the CrossPoint directory itself.
        tree = mail_tree(self, ["0000FFFE.REQ"], ["; nothing but a comment"], [
            "1:recv FIXT\\PKT1.BIN 00000001.PKT",
            "2:recv FIXT\\NOTES.BIN NOTES.ZIP",
            "send",
        ])
        results = self.run_batches(tree, [
            batch1(options=("-c3E8", "-k600", "-b300", "-tl14", "-x")),
            batch2(options=()),
        ])
        self.assertExitCodes(results, [0, 0])
        self.assertEqual(tree.read("XP\\00000001.PKT"), fixture("PKT1.BIN"))
        self.assertEqual(tree.read("XP\\NOTES.ZIP"), fixture("NOTES.BIN"))
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), [
            f"Z {T}  NOTES.ZIP, 999 bytes, 1 s, 0 cps",
            f"Z {T}  00000001.PKT, 800 bytes, 1 s, 0 cps",
        ], "zmtemp.log after batch #2")
        self.assertGone(tree, "XP\\HYDTEMP", "XP\\XPTEMP.LOG", "XP\\QUORVIX.PAR")
        tails = [tail("por 3 lin 600 spe 300 fif 14", send="0000FFFE.REQ"), tail(options="")]
        self.assertTails(tree, tails)


# ---- The spine: banner, configuration, log ------------------------------------------

def simple_tree(case, config=("LOGDIR=C:\\XP\\LOG",), standin=True):
    tree = case.tree(config=config, standin=standin)
    tree.mkdir("XP\\LOG")
    tree.copy_fixture("XP\\NEWS.TXT", "NEWS.BIN")
    tree.write("XP\\BATCH1.LST", ["NEWS.TXT"])
    return tree


class SpineCases(Base):
    def test_banner_touches_nothing(self):
        tree = simple_tree(self)
        before = tree.snapshot()
        results = self.run_batches(tree, [[], ["/?"], ["-?"], ["x?y", "s", "@BATCH1.LST"]])
        self.assertExitCodes(results, [0, 0, 0, 0])
        for result in results:
            self.assertIn(BANNER_VERSION, result.console)
            self.assertNotIn("Logfile:", result.console)
        self.assertEqual(tree.snapshot(), before)

    def test_missing_configuration_ends_with_error_2(self):
        tree = simple_tree(self, config=None)
        before = tree.snapshot()
        results = self.run_batches(tree, [batch1()])
        self.assertExitCodes(results, [2])
        self.assertRegex(results[0].console, r"Runtime error 002 at \S")
        self.assertEqual(tree.snapshot(), before, "nothing may be written before the log is known")

    def test_log_directory_from_configuration(self):
        cases = [
            # xpoint.cfg, where the log goes (None: nowhere), Logfile: shown
            (["Port=2"], "QUORVIX.LOG", "\\quorvix.log"),
            (["LOGDIR="], "XP\\QUORVIX.LOG", "quorvix.log"),
            (["# LOGDIR=C:\\WRONG", "LogDir = C:\\XP\\LOG"], LOG, "C:\\XP\\LOG\\quorvix.log"),
            (["LOGDIR=C:\\NOWHERE"], None, "C:\\NOWHERE\\quorvix.log"),
        ]
        expected = session.batch_messages(1, tail(send=""))
        for config, log, shown in cases:
            with self.subTest(config=config):
                tree = simple_tree(self, config=config)
                results = self.run_batches(tree, [batch1(), batch1()])
                self.assertExitCodes(results, [0, 0])
                self.assertRegex(results[0].console, "(?m)^Logfile:" + re.escape(shown) + "\r?$")
                for message in expected:
                    if message:
                        self.assertIn(message, results[0].console, "every entry is shown")
                if log is None:
                    self.assertFalse([k for k in tree.snapshot() if k.endswith("QUORVIX.LOG")])
                    continue
                # One header, the entries of both runs after it.
                self.assertLog(tree, expected + expected, log)


# ---- Failure paths ----------------------------------------------------------------

def started(batch, list_name=None):
    """The entries of a batch up to the start of HydraCom."""
    return session.batch_messages(batch, "", list_name=list_name)[:3]


def converting(batch, status=0, tail_text=None):
    """The entries of a batch up to the result log conversion."""
    if tail_text is None:
        tail_text = tail(send="") if batch == 1 else tail()
    return session.batch_messages(batch, tail_text, status=status)[:6]


def placing(batch, status=0, tail_text=None):
    """The entries of batch #2 up to the placement, which comes before the
    conversion: its "Left in HYDTEMP" entries come here."""
    return converting(batch, status, tail_text)[:5]


class FailureCases(Base):
    def test_missing_list(self):
        tree = simple_tree(self)
        tree.write("XP\\ZMTEMP.LOG", b"older")
        results = self.run_batches(tree, [batch1("NOLIST.LST")])
        self.assertExitCodes(results, [2])
        self.assertRegex(results[0].console, r"Runtime error 002 at \S")
        # The runtime error is logged as shown, so that a failed night leaves a trace.
        self.assertLog(tree, started(1, list_name="NOLIST.LST")[:2] + [
            "Error: NOLIST.LST not found", "Runtime error 002 at ConvertTransferList/open NOLIST.LST."])
        self.assertEqual(tree.read("XP\\ZMTEMP.LOG"), b"older")
        self.assertGone(tree, "XP\\HYDTAIL.TXT", "XP\\QUORVIX.PAR")

    def test_where_hydracom_is_found(self):
        unset = "; QUORVIX, which names HydraCom's directory, is not set"
        cases = [
            # directories holding HYDRACOM.EXE, environment, program path, exit code,
            # where the log says it looked besides CrossPoint's directory
            (["XP"], {}, "hydracom.exe", 0, None),
            (["HYD"], {"QUORVIX": "C:\\HYD"}, "C:\\HYD\\hydracom.exe", 0, None),
            (["XP", "HYD"], {"QUORVIX": "C:\\HYD\\"}, "hydracom.exe", 0, None),
            # Relative to CrossPoint's directory, where the mailer starts us.
            (["XP\\HYD"], {"QUORVIX": "hyd"}, "hyd\\hydracom.exe", 0, None),
            (["HYD"], {}, "hydracom.exe", 13, unset),
            ([], {"QUORVIX": "C:\\HYD"}, "C:\\HYD\\hydracom.exe", 13,
             " and in C:\\HYD\\ (QUORVIX, which names HydraCom's directory)"),
        ]
        for places, env, protocol, code, looked in cases:
            with self.subTest(places=places, env=env):
                tree = simple_tree(self, standin=False)
                for place in places:
                    session.install_standin(self.form, tree, place)
                tree.write("XP\\ZMTEMP.LOG", b"older")
                results = self.run_batches(tree, [batch1()], env=env)
                self.assertExitCodes(results, [code])
                if code == 0:
                    self.assertLog(tree, session.batch_messages(1, tail(send=""), protocol=protocol))
                    self.assertTails(tree, [tail(send="")])
                    continue
                self.assertIn(f"Error: {protocol} not found.", results[0].console)
                self.assertLog(tree, started(1) + [
                    f"Error: {protocol} not found.",
                    "Looked in C:\\XP\\ (CrossPoint's directory)" + looked,
                    f"Quorvix {session.VERSION} terminated. Errorlevel: 13",
                    "Mailer session batch #1 terminated.",
                ])
                self.assertEqual(tree.read("XP\\ZMTEMP.LOG"), b"older")

    def test_no_result_log(self):
        tree = simple_tree(self)
        tree.write("XP\\HYDSCEN.TXT", ["nores"])
        tree.write("XP\\ZMTEMP.LOG", b"older")
        results = self.run_batches(tree, [batch1()])
        self.assertExitCodes(results, [2])
        self.assertLog(tree, converting(1) + [
            "Error: qvx~temp.log not found", "Runtime error 002 at ConvertResultLog/open qvx~temp.log."])
        self.assertEqual(tree.read("XP\\ZMTEMP.LOG"), b"older")
        self.assertGone(tree, "XP\\XPTEMP.LOG")

    def test_batch2_without_batch1(self):
        tree = simple_tree(self)
        tree.write("XP\\BATCH2.LST", ["C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"])
        tree.mkdir("XP\\FILES")
        tree.mkdir("XP\\MAIL")
        tree.write("XP\\ZMTEMP.LOG", b"older")
        results = self.run_batches(tree, [batch2()])
        self.assertExitCodes(results, [2])
        self.assertEqual(tree.read("XP\\ZMTEMP.LOG"), b"", "zmtemp.log is created before xptemp.log is missed")
        self.assertLog(tree, converting(2) + ["Runtime error 002 at ConvertResultLog/open xptemp.log."])
        self.assertGone(tree, "XP\\HYDTEMP")  # batch #2 never creates it

    def test_all_35_alternative_names_taken(self):
        tree = mail_tree(self, ["NEWS.TXT"], ["C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"],
                         ["2:send", "2:recv FIXT\\PKT2.BIN 00000009.PKT"])
        taken = {"00000009.PKT": b"old"}
        for last in "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ":
            taken["00000009.PK" + last] = last.encode()
        for name, data in taken.items():
            tree.write("XP\\MAIL\\" + name, data)
        results = self.run_batches(tree, [batch1(), batch2()])
        self.assertExitCodes(results, [0, 99])
        self.assertEqual(tree.listing("XP\\MAIL"), taken, "no inbound file may be lost or changed")
        self.assertEqual(tree.listing("XP\\HYDTEMP"), {"00000009.PKT": fixture("PKT2.BIN")})
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"),
                         [f"z {T}  C:\\XP\\NEWS.TXT, 111 bytes, 1 s, 0 cps",
                          f"E {T}  HYDTEMP\\00000009.PKT, 512 bytes, 1 s, 0 cps"], "zmtemp.log")
        # The log says which file stayed and why, and how the run ended.
        self.assertLog(tree, session.batch_messages(1, tail(send="")) + placing(2) + [
            "Left in HYDTEMP: 00000009.PKT (no free name to keep the older file)",
            "Converting log files", f"Quorvix {session.VERSION} terminated. Errorlevel: 99"])

    def test_hydracom_status_to_exit_code(self):
        cases = [
            # scenario, status logged, exit code: only a clean end is done
            ("exit 1", 1, 1),
            ("exit 255", 255, 1),
            ("exit 2", 2, 1),  # HydraCom's runtime error: the session never ran
            ("exit 13", 13, 1),
            ("signal 15", None, 1),  # killed (host) or left resident (DOS): 256 or more
        ]
        for scenario, status, code in cases:
            with self.subTest(scenario=scenario):
                tree = simple_tree(self)
                tree.write("XP\\HYDSCEN.TXT", ["1:recv NEWS.TXT NEWS.TXT", scenario])
                results = self.run_batches(tree, [batch1()])
                self.assertExitCodes(results, [code])
                messages = session.log_messages(tree.read(LOG))
                logged = [m for m in messages if re.match(r"^Errorlevel: \d+$", m)]
                self.assertEqual(len(logged), 1, messages)
                number = int(logged[0].split()[1])
                if status is None:
                    self.assertGreaterEqual(number, 256)
                else:
                    self.assertEqual(number, status)
                self.assertEqual(messages, session.batch_messages(1, tail(send=""), status=number,
                                                                  exit_code=code))
                # The results are converted whatever the status.
                self.assertLines(tree.read("XP\\XPTEMP.LOG"),
                                 [f"Z {T}  \xfeNEWS.TXT, 111 bytes, 1 s, 0 cps"], "xptemp.log")


# ---- What a remote sends and a clumsy user gives ---------------------------------

# CrossPoint's own files, and what a remote sends under the same names.
CROSSPOINT_FILES = ["QUORVIX.EXE", "XP-FM.EXE", "HYDRACOM.EXE", "XPOINT.CFG", "ZMTEMP.LOG", "XP.OVR",
                    "XP.RES", "NEWS.TXT"]


class TrustCases(Base):
    # How a list may name CrossPoint's directory, C:\XP.
    CROSSPOINT_WRITINGS = [["C:\\XP\\"], [".\\"], ["c:\\xp"], ["C:\\XP"], ["; no directory"],
                           ["C:\\XP\\FILES\\..\\"], ["C:\\XP/"], ["\\xp/files/../"]]

    def test_crosspoint_directory_as_download_directory(self):
        # However the list names CrossPoint's directory, nothing received
        # replaces or pushes aside a file there, and programs stay in HYDTEMP,
        # as does a file named like the swap file, which the next run would
        # overwrite; a new plain file lands.
        planted = CROSSPOINT_FILES + ["TOOL.COM", "RUN.BAT", "DRIVER.SYS", "PATCH.OVR", "QVX~SWAP.$$$"]
        writings = self.CROSSPOINT_WRITINGS
        trees = []
        for writing in writings:
            tree = simple_tree(self)
            tree.write("XP\\XP.OVR", b"CrossPoint's overlay")
            tree.write("XP\\XP.RES", b"CrossPoint's resources")
            tree.write("XP\\XP-FM.EXE", b"CrossPoint's mailer")
            tree.write("XP\\BATCH2.LST", writing + ["-fm:C:\\XP\\MAIL\\"])
            tree.mkdir("XP\\MAIL")
            tree.write("XP\\REMOTE.BIN", b"what the remote sent")
            tree.write("XP\\HYDSCEN.TXT", ["2:recv REMOTE.BIN " + name for name in planted]
                       + ["2:recv REMOTE.BIN README.TXT"])
            trees.append((tree, tree.snapshot()))
        results = run_all([lambda t=tree: self.run_batches(t, [batch1(), batch2()]) for tree, _ in trees])
        for writing, (tree, before), result in zip(writings, trees, results):
            with self.subTest(writing=writing[0]):
                self.assertExitCodes(result, [0, 0])
                after = tree.snapshot()
                for name in CROSSPOINT_FILES:
                    if name != "ZMTEMP.LOG":
                        self.assertEqual(after.get("XP\\" + name), before["XP\\" + name], f"{name} replaced")
                self.assertFalse([key for key in after if key not in before and key.startswith("XP\\")
                                  and "\\" not in key[3:] and key[-1] in "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                  and key[-4] == "." and key[:-1] + key[-1] not in before
                                  and key.endswith(("EX1", "CF1", "LO1", "OV1", "RE1", "TX1"))],
                                 "an older file was pushed aside")
                # Without a trailing backslash the prefix runs into the name, as
                # zmtemp.log says: C:\XP + README.TXT is C:\XPREADME.TXT.
                # Programs and the files we or the mailer read stay all the same.
                joined = writing[0].lower() == "c:\\xp"
                left = [n for n in planted if not (joined and n in ("NEWS.TXT", "XP.RES"))]
                for name in ["README.TXT"] + [n for n in planted if n not in left]:
                    self.assertEqual(tree.read(("XP" if joined else "XP\\") + name), b"what the remote sent")
                self.assertEqual(sorted(tree.listing("XP\\HYDTEMP")), sorted(left))
                messages = session.log_messages(tree.read(LOG))
                for name in left:
                    self.assertIn(f"Left in HYDTEMP: {name}", messages)
                # zmtemp.log reports each of them where it is, as a failure.
                zmtemp = session.text_lines(tree.read("XP\\ZMTEMP.LOG"))
                for name in left:
                    self.assertTrue([line for line in zmtemp if re.match(session.pattern(
                        f"E {T}  HYDTEMP\\{name}, 20 bytes, 1 s, 0 cps"), line)], f"{name} in zmtemp.log:\n{zmtemp}")
                self.assertEqual(len([line for line in zmtemp if line.startswith("Z ")]), len(planted) + 1 - len(left),
                                 zmtemp)

    def test_devices_are_no_files(self):
        # A list or a log directory that names a character device: the list
        # counts as missing (error 2) and the log as unwritable; nothing waits
        # for a keyboard, nothing is created under a device's name.
        lists = ["CON", "nul", "CON.LST", "AUX"]
        trees = [simple_tree(self) for _ in lists]
        log_dirs = ["CON", "NUL", "C:\\XP\\NUL"]
        log_trees = [simple_tree(self, config=(f"LOGDIR={d}",)) for d in log_dirs]
        jobs = [lambda t=t, n=n: self.mailer.run(t, [batch1(n)], timeout=60) for t, n in zip(trees, lists)]
        jobs += [lambda t=t: self.mailer.run(t, [batch1()], timeout=60) for t in log_trees]
        results = run_all(jobs)
        for name, tree, result in zip(lists, trees, results):
            with self.subTest(list=name):
                self.assertEqual(result[0].exit_code, 2, result[0].console)
                self.assertLog(tree, started(1, list_name=name)[:2] + [
                    f"Error: {name} not found", f"Runtime error 002 at ConvertTransferList/open {name}."])
        for name, tree, result in zip(log_dirs, log_trees, results[len(lists):]):
            with self.subTest(logdir=name):
                self.assertEqual(result[0].exit_code, 0, result[0].console)
                self.assertShown(result[0].console, session.batch_messages(1, tail(send="")))
                names = [k.rsplit("\\", 1)[-1] for k in tree.snapshot()]
                self.assertFalse([n for n in names if n.split(".")[0] in ("CON", "NUL") or n == "QUORVIX.LOG"])

    def assertShown(self, console, messages):
        position = 0
        for message in messages:
            if message:
                found = console.find(message, position)
                self.assertGreaterEqual(found, 0, f"{message!r} not shown:\n{console}")
                position = found + len(message)

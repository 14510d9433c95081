"""Bad input that the bridge and the installer must take without overflowing
or crashing: arguments, transfer-list lines, HydraCom's result lines,
configuration lines and answers longer than every capacity (79, 128, 255
characters), names longer than 12 characters, bytes 80h to FFh and control
characters, empty files and files that end without a line end or at a
Ctrl-Z. Text beyond a field's capacity is cut off, the part of a line beyond
the reader's capacity is skipped (it never becomes a line of its own), and
the run goes on as the text that is left says.

BadInputCases is a mixin for both forms (tests/host/test_bad_input.py,
tests/dos/test_faults_bad_input.py); INSTALLER_CASES are the dialogues
both installers take.
"""

import re

import bridge_cases
import fault_cases as faults
import install_cases
import session
from bridge_cases import LOG, simple_tree
from parallel import run_all
from session import T, batch1, batch2, tail

CRLF = b"\r\n"
STAMP = "S" * 17  # a stamp's width, where a line is cut by length


def cut(line, capacity=255):
    """Line (with {T} for a stamp) cut to Capacity characters."""
    return line.replace(T, STAMP)[:capacity].replace(STAMP, T)


def result_line(name, size="100", cps="0", errors="0", letter="h"):
    """A result line with every word HydraCom writes, in its layout."""
    return f"{letter} {size:>6} 38400 bps {cps:>4} cps {errors} errors     0 1024 {name} -1"


class BadInputCases(bridge_cases.Base):
    def run_cases(self, trees, batches):
        return run_all([lambda t=t: self.mailer.run(t, batches) for t in trees])

    def test_transfer_list_lines(self):
        long_path = b"C:\\XP\\" + b"Q" * 300
        cases = [
            # name, batch #1 list, quorvix.par, the request sent
            ("a line longer than 255 characters", long_path + CRLF + b"C:\\XP\\NEWS.TXT\r\n",
             long_path[:255] + CRLF + b"C:\\XP\\NEWS.TXT\r\n", ""),
            ("a name without directory longer than a path", b"X" * 200 + CRLF,
             (b"C:\\XP\\" + b"X" * 200)[:79] + CRLF, ""),
            ("a request name longer than 12 characters", b"C:\\XP\\NEWS.TXT\r\nABCDEFGHIJKLMNOP.REQ\r\n",
             b"C:\\XP\\NEWS.TXT\r\n", "ABCDEFGHIJKL"),
            ("the last line without a line end", b"C:\\XP\\NEWS.TXT\r\n0000FFFE.REQ",
             b"C:\\XP\\NEWS.TXT\r\n", "0000FFFE.REQ"),
            ("a Ctrl-Z ends the list", b"C:\\XP\\NEWS.TXT\r\n\x1aC:\\XP\\OTHER.TXT\r\n0000FFFE.REQ\r\n",
             b"C:\\XP\\NEWS.TXT\r\n", ""),
            ("a CR alone ends a line", b"C:\\XP\\A.TXT\rC:\\XP\\B.TXT\r", b"C:\\XP\\A.TXT\r\nC:\\XP\\B.TXT\r\n", ""),
            ("bytes 80h to FFh and control characters", b"C:\\XP\\M\x81LL\xe1\x01\t\x7f\xff.TXT\r\n",
             b"C:\\XP\\M\x81LL\xe1\x01\t\x7f\xff.TXT\r\n", ""),
            ("an empty list", b"", b"", ""),
        ]
        trees = []
        for _, listing, *_ in cases:
            tree = simple_tree(self)
            tree.write("XP\\BATCH1.LST", listing)
            tree.write("XP\\QUORVIX.PAR", b"older send list\r\n")
            trees.append(tree)
        results = self.run_cases(trees, [batch1()])
        for (name, _, par, request), tree, result in zip(cases, trees, results):
            with self.subTest(name):
                self.assertExitCodes(result, [0])
                self.assertEqual(tree.read("XP\\QUORVIX.PAR"), par)
                self.assertTails(tree, [tail(send=request)])
                self.assertLog(tree, session.batch_messages(1, tail(send=request)))

    def test_batch2_list_lines(self):
        # The part of a line beyond 255 characters names another mail
        # directory; it must not count.
        hidden = b";" + b"x" * 300 + b"-fm:C:\\WRONG\\"
        cases = [
            ("the rest of a long line is no line", b"C:\\XP\\FILES\\\r\n-fm:C:\\XP\\MAIL\\\r\n" + hidden + CRLF),
            ("the last line without a line end", b"C:\\XP\\FILES\\\r\n-fm:C:\\XP\\MAIL\\"),
            ("a Ctrl-Z ends the list", b"C:\\XP\\FILES\\\r\n-fm:C:\\XP\\MAIL\\\r\n\x1a-fm:C:\\WRONG\\\r\n"),
        ]
        trees = [bridge_cases.mail_tree(self, faults.BATCH1_LIST, listing, faults.SCENARIO)
                 for _, listing in cases]
        results = self.run_cases(trees, [batch1(), batch2()])
        for (name, _), tree, result in zip(cases, trees, results):
            with self.subTest(name):
                self.assertExitCodes(result, [0, 0])
                for received, (source, mail) in faults.RECEIVED.items():
                    where = "XP\\MAIL\\" if mail else "XP\\FILES\\"
                    self.assertEqual(tree.read(where + received), bridge_cases.fixture(source), received)
                self.assertGone(tree, "XP\\HYDTEMP")

    def test_result_lines(self):
        long_name = "C:\\XP\\OUT\\" + "N" * 300
        cases = [
            # name, HydraCom's result log, zmtemp.log, xptemp.log
            ("a line longer than 255 characters",
             ("h 100 x x 0 x 0 x x x " + long_name + " -1\r\n" + result_line("NEXT.TXT", "5") + "\r\n").encode(),
             [cut(f"z {T}  " + long_name[:233] + ", 100 bytes, 1 s, 0 cps"), f"z {T}  NEXT.TXT, 5 bytes, 1 s, 0 cps"],
             []),
            ("a line that grows beyond 255 characters when converted",
             ("h 100 x x 0 x 0 x x x " + "L" * 220 + " -1\r\n").encode(),
             [cut(f"z {T}  " + "L" * 220 + ", 100 bytes, 1 s, 0 cps")], []),
            ("lines with too few words", b"H\r\nh 12\r\n",
             [f"z {T}  , 12 bytes, 1 s, 0 cps,  errors"], [f"Z {T}  \xfe,  bytes, 1 s, 0 cps,  errors"]),
            ("bytes 80h to FFh and control characters in names",
             (result_line("M\x81LL\x07.PKT", letter="H") + "\r\n" + result_line("\xe1\xff.MO1", letter="H")
              + "\r\n" + result_line("\x84\x01.ZIP", letter="H") + "\r\n").encode("latin-1"),
             [], [f"Z {T}  \xfaM\x81LL\x07.PKT, 100 bytes, 1 s, 0 cps",
                  f"Z {T}  \xfa\xe1\xff.MO1, 100 bytes, 1 s, 0 cps",
                  f"Z {T}  \xfe\x84\x01.ZIP, 100 bytes, 1 s, 0 cps"]),
            ("numbers at the edges of 16 and 32 bits",
             ("\r\n".join([result_line("DIV.TXT", "-2147483648", "-1"), result_line("NEG.TXT", "800", "65535"),
                           result_line("WRAP.TXT", "800", "65536"), result_line("ODD.TXT", "800", "65936")])
              + "\r\n").encode(),
             # -2147483648 / -1 is 2147483648, whose low 16 bits are 0.
             [f"z {T}  DIV.TXT, -2147483648 bytes, 0 s, -1 cps", f"z {T}  NEG.TXT, 800 bytes, 64736 s, 65535 cps",
              f"z {T}  WRAP.TXT, 800 bytes, 1 s, 0 cps", f"z {T}  ODD.TXT, 800 bytes, 2 s, 65936 cps"], []),
            ("a Ctrl-Z ends the log, the last line has no line end",
             (result_line("A.TXT") + "\r\n" + result_line("B.TXT") + "\x1a" + result_line("C.TXT")).encode(),
             [f"z {T}  A.TXT, 100 bytes, 1 s, 0 cps", f"z {T}  B.TXT, 100 bytes, 1 s, 0 cps"], []),
        ]
        trees = []
        for _, log, *_ in cases:
            tree = simple_tree(self)
            # HydraCom writes these bytes as its result log.
            tree.write("XP\\RESULTS.BIN", log)
            tree.write("XP\\HYDSCEN.TXT", ["results RESULTS.BIN", "exit 0"])
            trees.append(tree)
        results = self.run_cases(trees, [batch1()])
        for (name, _, zmtemp, xptemp), tree, result in zip(cases, trees, results):
            with self.subTest(name):
                self.assertExitCodes(result, [0])
                self.assertLines(tree.read("XP\\ZMTEMP.LOG"), zmtemp, "zmtemp.log")
                self.assertLines(tree.read("XP\\XPTEMP.LOG"), xptemp, "xptemp.log")
                self.assertLog(tree, session.batch_messages(1, tail(send="")))

    def test_deferred_lines_of_batch1(self):
        # Batch #2 copies batch #1's lines as they stand, the placeholder right
        # after the stamp filled in with where the file is, whatever bytes the
        # name holds: the path goes in after it (the line held at 255
        # characters), then the placeholder goes. A file that is nowhere is
        # a failure under its bare name.
        long_line = f"Z 01-02-96 03:04:05  \xfe{'F' * 250}.ZIP, 1 bytes, 1 s, 0 cps"
        nowhere = ("E" + long_line[1:21] + long_line[22:255])[:254]
        xptemp = ("Z 01-02-96 03:04:05  \xfaA.PKT, 1 bytes, 1 s, 0 cps\r\n"
                  "Z 01-02-96 03:04:05  \x81\x01 no placeholder\r\n" + long_line + "\r\n"
                  "Z 01-02-96 03:04:05  \xfaB\xfe.PKT, 1 bytes, 1 s, 0 cps\r\n"
                  "Z 01-02-96 03:04:05  \xfeLAST.TXT, 1 bytes, 1 s, 0 cps").encode("latin-1")
        tree = simple_tree(self)
        tree.write("XP\\BATCH2.LST", ["C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"])
        tree.write("XP\\XPTEMP.LOG", xptemp)
        tree.write("XP\\QUORVIX.PAR", ["C:\\XP\\NEWS.TXT"])
        tree.mkdir("XP\\MAIL")
        tree.mkdir("XP\\FILES")
        tree.write("XP\\HYDTEMP\\A.PKT", b"a")
        tree.write("XP\\HYDTEMP\\LAST.TXT", b"last")
        tree.write("XP\\HYDSCEN.TXT", ["exit 0"])
        results = self.run_batches(tree, [batch2()])
        self.assertExitCodes(results, [0])
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), [
            "Z 01-02-96 03:04:05  C:\\XP\\MAIL\\A.PKT, 1 bytes, 1 s, 0 cps",
            "Z 01-02-96 03:04:05  \x81\x01 no placeholder",
            nowhere,
            "E 01-02-96 03:04:05  B\xfe.PKT, 1 bytes, 1 s, 0 cps",
            "Z 01-02-96 03:04:05  C:\\XP\\FILES\\LAST.TXT, 1 bytes, 1 s, 0 cps",
        ], "zmtemp.log")
        self.assertGone(tree, "XP\\XPTEMP.LOG", "XP\\QUORVIX.PAR", "XP\\HYDTEMP")

    def test_configuration_lines(self):
        long_dir = "C:\\XP\\LOG\\" + "A" * 100
        cases = [
            # name, xpoint.cfg, the log file (None: not looked for), "Logfile:" shown
            ("the rest of a long line is no line",
             b"X" * 260 + b"LOGDIR=C:\\WRONG\r\nLOGDIR=C:\\XP\\LOG\r\n", LOG, "C:\\XP\\LOG\\quorvix.log"),
            ("a directory longer than 79 characters", b"LOGDIR=" + long_dir.encode() + CRLF, None, long_dir[:79]),
            ("an empty file", b"", "QUORVIX.LOG", "\\quorvix.log"),
            ("the last line without a line end", b"LOGDIR=C:\\XP\\LOG", LOG, "C:\\XP\\LOG\\quorvix.log"),
            ("a Ctrl-Z before the key", b"PORT=2\r\n\x1aLOGDIR=C:\\XP\\LOG\r\n", "QUORVIX.LOG", "\\quorvix.log"),
            ("tabs around the value", b"LogDir=\t C:\\XP\\LOG \t\r\n", LOG, "C:\\XP\\LOG\\quorvix.log"),
            ("bytes 80h to FFh and control characters before the key",
             b"\x84\x94\x81\x01=\xff\r\nLOGDIR=C:\\XP\\LOG\r\n", LOG, "C:\\XP\\LOG\\quorvix.log"),
        ]
        trees = []
        for _, config, *_ in cases:
            tree = simple_tree(self)
            tree.write("XP\\XPOINT.CFG", config)
            trees.append(tree)
        results = self.run_cases(trees, [batch1()])
        for (name, _, log, shown), tree, result in zip(cases, trees, results):
            with self.subTest(name):
                self.assertExitCodes(result, [0])
                self.assertRegex(result[0].console, "(?m)^Logfile:" + re.escape(shown) + "\r?$")
                self.assertShown(result[0].console, session.batch_messages(1, tail(send="")))
                if log is not None:
                    self.assertLog(tree, session.batch_messages(1, tail(send="")), log)

    assertShown = faults.FaultBase.assertShown

    def argument_cases(self):
        """Argument lists, the command tail built, the list named; the DOS
        command line holds at most 126 characters."""
        full = ("res qvx~temp.log han hard spe " + "1" * 50 + " lin " + "2" * 50)[:128]
        return [
            ("an \"@\" name longer than 12 characters", ["s", "@LONGNAME.LST" + "X" * 40],
             tail(options="", send=""), "LONGNAME.LST"),
            ("an argument longer than 79 characters", ["-b" + "9" * 100, "s", "@BATCH1.LST"],
             tail(options="spe " + "9" * 77, send=""), "BATCH1.LST"),
            # The options fill the tail: the receive and send clauses find no room.
            ("options beyond the tail's 128 characters", ["-b" + "1" * 50, "-k" + "2" * 50, "s", "@BATCH1.LST"],
             full, "BATCH1.LST"),
            ("bytes 80h to FFh and control characters", ["-c\x81", "\x84\x01", "s\xff", "-b3\xe1", "@BATCH1.LST"],
             tail(options="por 2 spe 3\xe1", send=""), "BATCH1.LST"),
        ]

    def arguments(self, args):
        """Args, text in which every character stands for one byte, as this
        form passes them: bytes to the host program, code page 437 text to the
        DOS batch file."""
        if self.form == "host":
            return [arg.encode("latin-1") for arg in args]
        return [arg.encode("latin-1").decode("cp437") for arg in args]

    def test_arguments(self):
        cases = self.argument_cases()
        trees = []
        for *_, list_name in cases:
            tree = simple_tree(self)
            tree.write("XP\\" + list_name, ["NEWS.TXT"])
            trees.append(tree)
        results = run_all([lambda t=t, c=c: self.mailer.run(t, [self.arguments(c[1])])
                                  for t, c in zip(trees, cases)])
        for (name, _, command_tail, list_name), tree, result in zip(cases, trees, results):
            with self.subTest(name):
                self.assertExitCodes(result, [0])
                self.assertLog(tree, session.batch_messages(1, command_tail, list_name=list_name))
                # At most 126 characters of a command tail reach a DOS program.
                self.assertTails(tree, [command_tail[:126]])

    def test_no_list_name(self):
        # An "@" argument without a name, or batch #2 without a list: a list
        # that does not exist, error 2, and the log says what is missing.
        # (Batch #1 without any "@" is the mailer's empty poll.)
        for arguments in (["s", "@"], ["r"]):
            with self.subTest(arguments=arguments):
                tree = simple_tree(self)
                tree.write("XP\\ZMTEMP.LOG", b"older")
                before = tree.snapshot()
                result = self.mailer.run(tree, [arguments])[0]
                self.assertRegex(result.console, r"Runtime error 002 at \S")
                self.assertEqual(result.exit_code, 2)
                self.assertLog(tree, [f"Path to Quorvix version {session.VERSION}: C:\\XP\\", "Converting parameter file: ",
                                      "Error: no transfer list given",
                                      "Runtime error 002 at ConvertTransferList/open."])
                # Batch #2 replaces batch #1's zmtemp.log at once, before
                # anything can end it.
                if arguments == ["r"]:
                    before["XP\\ZMTEMP.LOG"] = b""
                self.assertEqual({k: v for k, v in tree.snapshot().items() if k != "XP\\LOG\\QUORVIX.LOG"},
                                 {k: v for k, v in before.items() if k != "XP\\LOG\\QUORVIX.LOG"})


# ---- The installer ---------------------------------------------------------------

INSTALLER_CASES = [
    # The answer is cut at 79 characters and the rest of its line is dropped;
    # bytes 80h to FFh and control characters are taken as they are (84h, a
    # umlaut, is "\xe4" in the screen text).
    install_cases.Case("an answer longer than 79 characters",
                       b"c:\\" + b"y" * 200 + b"\r\n\x84\x01x\r\nc:\\xp\r\nn",
                       install_cases.asked("c:\\" + "y" * 76, "\xe4\x01x", "c:\\xp")
                       + install_cases.confirm("C:\\XP\\") + install_cases.ABORTED),
    install_cases.Case("answers that end without a line end", b"c:\\xp",
                       install_cases.asked("c:\\xp") + install_cases.confirm("C:\\XP\\") + install_cases.ABORTED),
]

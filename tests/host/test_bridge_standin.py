"""The HydraCom stand-in that the bridge's tests run (tools/hydracom_standin/):
it must take HydraCom's command tail and leave what HydraCom leaves, in
HydraCom's result-line layout, or the bridge's tests prove nothing."""

import pathlib
import shutil
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import hostrun  # noqa: E402
import session  # noqa: E402


class StandIn(unittest.TestCase):
    def setUp(self):
        self.tree = session.Tree(session.tempfile.mkdtemp(prefix="standin-"))
        self.addCleanup(shutil.rmtree, self.tree.root, True)
        self.tree.mkdir("XP\\HYDTEMP")
        for name in ("PKT1.BIN", "PKT2.BIN", "BIG.BIN"):
            self.tree.copy_fixture("XP\\FIXT\\" + name, name)
        self.tree.copy_fixture("XP\\NEWS.TXT", "NEWS.BIN")
        self.tree.copy_fixture("XP\\OUT\\00000002.MO0", "OUTMAIL.BIN")

    def run_standin(self, args, scenario):
        self.tree.write("XP\\HYDSCEN.TXT", scenario)
        return hostrun.run(self.tree.root, self.tree.path("XP"),
                           hostrun.host_program("hydracom-standin"), args)

    def test_command_tail_results_and_received_files(self):
        # As HydraCom 1.00: "R" received under an upper-case name, "H" sent
        # under the file spec as given, upper-cased; "fif 14" is two unknown words.
        self.tree.write("XP\\SEND.LST", ["; outgoing", "", "  C:\\xp\\out\\00000002.MO0  ; mail",
                                         "C:\\XP\\MISSING.TXT"])
        self.tree.write("XP\\FIXT\\HUGE.BIN", (session.FIXTURES / "BIG.BIN").read_bytes() * 2)
        args = ["RES", "qvx~temp.log", "han", "hard", "por", "2", "fif", "14", "speed", "38400", "lin",
                "19200", "receive", "hydtemp", "sen", "News.txt", "@SEND.LST"]
        result = self.run_standin(args, [
            "; received twice under one name, then without an extension",
            "recv FIXT\\PKT1.BIN 00000001.pkt 400",
            "recv FIXT\\PKT2.BIN 00000001.PKT",
            "recv FIXT\\PKT2.BIN README 20 3",
            "recv FIXT\\PKT1.BIN README",
            "; the same file again (name, size, time): HydraCom skips it",
            "recv FIXT\\PKT2.BIN README",
            "fail FIXT\\HUGE.BIN BIG.ZIP E",
            "fail FIXT\\HUGE.BIN BROKEN.PKT",
            "fail FIXT\\BIG.BIN SMALL.ZIP",
            "1:exit 9",
            "2:send",
            "line  any text",
            "2:exit 7",
        ])
        self.assertEqual(result.exit_code, 7, result.console)
        self.assertEqual(result.console.count("Unknown commandline parameter: "), 2, result.console)
        self.assertEqual(self.tree.read("XP\\HYDTAIL.TXT"), session.dos_lines(" ".join(args)))
        self.assertEqual(self.tree.read("XP\\QVX~TEMP.LOG"), session.dos_lines([
            "R    800 19200 bps  400 cps 0 errors     0 1024 00000001.PKT -1",
            "R    512 19200 bps 9999 cps 0 errors     0 1024 00000001.PK0 -1",
            "R    512 19200 bps   20 cps 3 errors     0 1024 README -1",
            "R    800 19200 bps 9999 cps 0 errors     0 1024 README.000 -1",
            "E   2001 19200 bps 9999 cps 0 errors     0 1024 BIG.ZIP -1",
            "H    111 19200 bps 9999 cps 0 errors     0 1024 NEWS.TXT -1",
            "H    640 19200 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\00000002.MO0 -1",
            "any text",
        ]))
        pkt1, pkt2, big = (session.FIXTURES / n for n in ("PKT1.BIN", "PKT2.BIN", "BIG.BIN"))
        hydtemp = self.tree.listing("XP\\HYDTEMP")
        log = hydtemp.pop("BAD-XFER.LOG")
        self.assertEqual(hydtemp, {
            "00000001.PKT": pkt1.read_bytes(),
            "00000001.PK0": pkt2.read_bytes(),
            "README": pkt2.read_bytes(),
            "README.000": pkt1.read_bytes(),
            "BAD-XFER.000": big.read_bytes(),
        })
        # Received files keep their sender's time.
        for name, source in (("README", "PKT2.BIN"), ("README.000", "PKT1.BIN")):
            self.assertEqual(int(self.tree.path("XP\\HYDTEMP\\" + name).stat().st_mtime) // 2,
                             int(self.tree.path("XP\\FIXT\\" + source).stat().st_mtime) // 2, name)
        self.assertRegex(log, rb"^BIG.ZIP BAD-XFER.000 4002 [0-7]+\r\n$")

    def test_older_letters_and_the_list_as_hydracom_reads_it(self):
        self.tree.write("XP\\OUT\\A.PKT", b"a" * 10)
        self.tree.write("XP\\OUT\\B.PKT", b"b" * 20)
        self.tree.write("XP\\OUT\\GONE.ZIP", b"deleted after sending")
        self.tree.write("XP\\OUT\\CUT.ZIP", b"cut after sending")
        long_line = "C:\\XP\\OUT\\B.PKT" + " " * (199 - 15) + "C:\\XP\\NEWS.TXT"
        self.tree.write("XP\\SEND.LST", [
            "c:\\xp\\out\\*.pkt second words ignored",
            "^C:\\XP\\OUT\\GONE.ZIP",
            "#C:\\XP\\OUT\\CUT.ZIP\x1aX",
            long_line,
            "; C:\\XP\\NEWS.TXT",
        ])
        result = self.run_standin(["res", "r.log", "rec", "hydtemp", "sen", "@send.lst", "@NONE.LST"], [
            "letters older",
            "recv FIXT\\PKT1.BIN 00000001.PKT",
            "send",
        ])
        self.assertEqual(result.exit_code, 0, result.console)
        self.assertIn("Send list not found: NONE.LST", result.console)
        self.assertEqual(self.tree.read("XP\\R.LOG"), session.dos_lines([
            "H    800     0 bps 9999 cps 0 errors     0 1024 00000001.PKT -1",
            "h     10     0 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\A.PKT -1",
            "h     20     0 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\B.PKT -1",
            "h     21     0 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\GONE.ZIP -1",
            "h     17     0 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\CUT.ZIP -1",
            "h     20     0 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\B.PKT -1",
            "h    111     0 bps 9999 cps 0 errors     0 1024 C:\\XP\\NEWS.TXT -1",
        ]))
        self.assertFalse(self.tree.exists("XP\\OUT\\GONE.ZIP"))
        self.assertEqual(self.tree.read("XP\\OUT\\CUT.ZIP"), b"")

    def test_exit_status_as_hydracom_sets_it(self):
        self.tree.write("XP\\WORDY.LST", [" ".join(["C:\\XP\\NEWS.TXT"] + ["x"] * 50)])
        self.tree.write("XP\\FIFTY.LST", [" ".join(["C:\\XP\\NEWS.TXT"] + ["x"] * 49)])
        news = "H    111     0 bps 9999 cps 0 errors     0 1024 C:\\XP\\NEWS.TXT -1"
        cases = [
            # send clause, scenario, status, result lines
            (["NEWS.TXT", "C:\\XP\\NEWS.TXT"], ["send"], 0,
             ["H    111     0 bps 9999 cps 0 errors     0 1024 NEWS.TXT -1", news]),
            # The link breaks during our second file, or after our last one.
            (["NEWS.TXT", "C:\\XP\\NEWS.TXT", "NEWS.TXT"], ["drop 2", "send"], 1,
             ["H    111     0 bps 9999 cps 0 errors     0 1024 NEWS.TXT -1"]),
            (["C:\\XP\\NEWS.TXT"], ["drop 2", "send"], 0, [news]),
            # Runtime errors: no COM port, more than 50 words on a list line.
            (["C:\\XP\\NEWS.TXT"], ["noport", "send"], 2, []),
            (["@WORDY.LST"], ["send"], 2, []),
            (["@FIFTY.LST"], ["send"], 0, [news]),
        ]
        for send, scenario, status, lines in cases:
            with self.subTest(send=send, scenario=scenario):
                self.tree.path("XP\\R.LOG").unlink(missing_ok=True)
                result = self.run_standin(["res", "r.log", "sen"] + send, scenario)
                self.assertEqual(result.exit_code, status, result.console)
                self.assertEqual(self.tree.read("XP\\R.LOG"), session.dos_lines(lines))

    def test_beside_the_program_and_in_the_environment(self):
        # HYDRACOM.CTL: the command line is ignored, no result log. HYDRACOM.CFG
        # comes first, the command line after it; DSZLOG without "res"; a
        # missing receive directory skips the file.
        program = self.tree.path("XP\\HYD\\HYDRACOM.EXE")
        program.parent.mkdir()
        shutil.copyfile(hostrun.host_program("hydracom-standin"), program)
        program.chmod(0o755)
        self.tree.write("XP\\HYDSCEN.TXT", ["recv FIXT\\PKT1.BIN 00000001.PKT", "send"])

        def run(args, env=None):
            return hostrun.run(self.tree.root, self.tree.path("XP"), program, args, env)

        self.tree.write("XP\\HYD\\HYDRACOM.CFG", ["; the port and its speed", "speed 2400", "line 1200 ; shown"])
        result = run(["lin", "9600", "sen", "NEWS.TXT"], {"DSZLOG": "c:\\xp\\dsz.log"})
        self.assertEqual(result.exit_code, 0, result.console)
        self.assertEqual(self.tree.read("XP\\DSZ.LOG"), session.dos_lines([
            "R    800  9600 bps 9999 cps 0 errors     0 1024 00000001.PKT -1",
            "H    111  9600 bps 9999 cps 0 errors     0 1024 NEWS.TXT -1"]))
        result = run(["res", "r.log", "rec", "c:\\xp\\nodir", "sen"])
        self.assertIn("Receive directory not found, file skipped: C:\\XP\\NODIR\\", result.console)
        self.assertEqual(self.tree.read("XP\\R.LOG"), b"")
        self.assertFalse(self.tree.exists("XP\\NODIR"))

        self.tree.path("XP\\R.LOG").unlink()
        self.tree.write("XP\\HYD\\HYDRACOM.CTL", ["port 1"])
        result = run(["res", "r.log", "rec", "hydtemp\\", "sen", "NEWS.TXT"])
        self.assertEqual(result.exit_code, 0, result.console)
        self.assertIn("HYDRACOM.CTL found: command line ignored", result.console)
        self.assertFalse(self.tree.exists("XP\\R.LOG"))
        self.assertEqual(self.tree.listing("XP\\HYDTEMP"), {})

    def test_the_line_settings_it_uses_and_a_line_that_does_not_give_them(self):
        # HYDRACOM.CFG first, the tail after it; a line without carrier detect
        # or CTS stops a HydraCom that waits for them. HydraCom 1.00 has no
        # word for a port address, an IRQ or a FOSSIL.
        program = self.tree.path("XP\HYD\HYDRACOM.EXE")
        program.parent.mkdir()
        shutil.copyfile(hostrun.host_program("hydracom-standin"), program)
        program.chmod(0o755)
        tail = ["res", "r.log", "han", "hard", "spe", "38400", "por", "2", "rec", "hydtemp\\", "sen", "NEWS.TXT"]
        news = ["H    111 38400 bps 9999 cps 0 errors     0 1024 NEWS.TXT -1"]
        cases = [
            # configuration, tail, wires, status, result lines, what it used
            (None, tail, [], 0, news, "PORT 2 SPEED 38400 HANDSHAKE HAR CARRIER WATCHED"),
            (None, tail, ["wires nodcd"], 1, [], "PORT 2 SPEED 38400 HANDSHAKE HAR CARRIER WATCHED"),
            (None, tail[:-2] + ["noc"] + tail[-2:], ["wires nodcd nocts"], 1, [],
             "PORT 2 SPEED 38400 HANDSHAKE HAR CARRIER IGNORED"),
            (None, tail[:3] + ["non", "noc"] + tail[4:], ["wires nocts nodcd"], 0, news,
             "PORT 2 SPEED 38400 HANDSHAKE NON CARRIER IGNORED"),
            (["NOCARRIER ; a null-modem cable", "PORT 1", "handshake soft"], tail, ["wires nodcd"], 0, news,
             "PORT 2 SPEED 38400 HANDSHAKE BOT CARRIER IGNORED HYDRACOM.CFG"),
            (["HANDSHAKE HARD"], tail[:3] + ["non"] + tail[4:], ["wires nocts"], 0, news,
             "PORT 2 SPEED 38400 HANDSHAKE NON CARRIER WATCHED HYDRACOM.CFG"),
            (["FOSSIL", "IRQ 5", "ADDRESS 2E8"], tail, [], 0, news,
             "PORT 2 SPEED 38400 HANDSHAKE HAR CARRIER WATCHED HYDRACOM.CFG"),
        ]
        for configuration, args, wires, status, lines, used in cases:
            with self.subTest(configuration=configuration, args=args, wires=wires):
                for name in ("XP\\R.LOG", "XP\\HYDLINE.TXT", "XP\\HYD\\HYDRACOM.CFG"):
                    self.tree.path(name).unlink(missing_ok=True)
                if configuration is not None:
                    self.tree.write("XP\\HYD\\HYDRACOM.CFG", configuration)
                self.tree.write("XP\\HYDLINE.TXT", b"")
                self.tree.write("XP\\HYDSCEN.TXT", wires + ["send"])
                result = hostrun.run(self.tree.root, self.tree.path("XP"), program, args)
                self.assertEqual(result.exit_code, status, result.console)
                self.assertEqual(self.tree.read("XP\\R.LOG"), session.dos_lines(lines))
                self.assertEqual(self.tree.read("XP\\HYDLINE.TXT"), session.dos_lines([used]))
                unknown = 3 if configuration and configuration[0] == "FOSSIL" else 0
                self.assertEqual(result.console.count("Unknown commandline parameter: "), unknown, result.console)

    def test_the_remote_waits_for_batch_2_so_long(self):
        # REMOTE.TXT: the remote gives up when batch #2 (a send list) starts
        # more than N seconds after the last run ended.
        import datetime

        def hundredths(seconds_ago):
            t = datetime.datetime.now() - datetime.timedelta(seconds=seconds_ago)
            return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.microsecond // 10000

        self.tree.write("XP\\SEND.LST", ["C:\\XP\\NEWS.TXT"])
        self.tree.write("XP\\REMOTE.TXT", ["patience 20"])
        cases = [
            # seconds since the last run ended, send clause, status, result lines
            (5, ["@SEND.LST"], 0, ["H    111     0 bps 9999 cps 0 errors     0 1024 C:\\XP\\NEWS.TXT -1"]),
            (25, ["@SEND.LST"], 1, []),
            (25, ["NEWS.TXT"], 0, ["H    111     0 bps 9999 cps 0 errors     0 1024 NEWS.TXT -1"]),
        ]
        for ago, send, status, lines in cases:
            with self.subTest(ago=ago, send=send):
                self.tree.path("XP\\R.LOG").unlink(missing_ok=True)
                self.tree.write("XP\\HYDCLOCK.TXT", [f"hydracom start {hundredths(ago + 9)}",
                                                      f"hydracom end {hundredths(ago)}"])
                result = self.run_standin(["res", "r.log", "sen"] + send, ["send"])
                self.assertEqual(result.exit_code, status, result.console)
                self.assertEqual(self.tree.read("XP\\R.LOG"), session.dos_lines(lines))
                clock = session.text_lines(self.tree.read("XP\\HYDCLOCK.TXT"))
                self.assertEqual([line.split()[:2] for line in clock[2:]],
                                 [["hydracom", "start"], ["hydracom", "end"]])

    def test_result_log_is_created_and_kept_or_left_out(self):
        cases = [
            # scenario, result log afterwards
            (["exit 0"], b""),
            (["line old"], b"earlier\r\nold\r\n"),
            (["line old", "nores"], None),
        ]
        for scenario, log in cases:
            with self.subTest(scenario=scenario):
                if log is not None and log.startswith(b"earlier"):
                    self.tree.write("XP\\R.LOG", ["earlier"])
                result = self.run_standin(["res", "r.log", "rec", "hydtemp\\", "sen"], scenario)
                self.assertEqual(result.exit_code, 0, result.console)
                self.assertEqual(self.tree.read("XP\\R.LOG"), log)
                self.tree.path("XP\\R.LOG").unlink(missing_ok=True)

    def test_signal_ends_the_process(self):
        result = self.run_standin(["res", "r.log", "sen"], ["signal 15"])
        self.assertEqual(result.signal, 15)
        self.assertEqual(self.tree.read("XP\\R.LOG"), b"", "created before the end")


if __name__ == "__main__":
    unittest.main()

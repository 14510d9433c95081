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
        self.tree.write("XP\\SEND.LST", ["; outgoing", "", "  C:\\xp\\out\\00000002.MO0  ; mail",
                                         "C:\\XP\\MISSING.TXT"])
        args = ["RES", "qvx~temp.log", "han", "hard", "por", "2", "speed", "38400", "lin", "19200",
                "receive", "hydtemp", "sen", "NEWS.TXT", "@SEND.LST"]
        result = self.run_standin(args, [
            "; received twice under one name, then without an extension",
            "recv FIXT\\PKT1.BIN 00000001.PKT 400",
            "recv FIXT\\PKT2.BIN 00000001.PKT",
            "recv FIXT\\PKT2.BIN README 20 3",
            "recv FIXT\\PKT2.BIN README",
            "fail FIXT\\BIG.BIN BIG.ZIP E",
            "1:exit 9",
            "2:send",
            "line  any text",
            "2:exit 7",
        ])
        self.assertEqual(result.exit_code, 7, result.console)
        self.assertEqual(self.tree.read("XP\\HYDTAIL.TXT"), session.dos_lines(" ".join(args)))
        self.assertEqual(self.tree.read("XP\\QVX~TEMP.LOG"), session.dos_lines([
            "H    800 19200 bps  400 cps 0 errors     0 1024 00000001.PKT -1",
            "H    512 19200 bps 9999 cps 0 errors     0 1024 00000001.PK0 -1",
            "H    512 19200 bps   20 cps 3 errors     0 1024 README -1",
            "H    512 19200 bps 9999 cps 0 errors     0 1024 README.000 -1",
            "E   1000 19200 bps 9999 cps 0 errors     0 1024 BIG.ZIP -1",
            "h    111 19200 bps 9999 cps 0 errors     0 1024 NEWS.TXT -1",
            "h    640 19200 bps 9999 cps 0 errors     0 1024 C:\\XP\\OUT\\00000002.MO0 -1",
            "any text",
        ]))
        pkt1, pkt2, big = (session.FIXTURES / n for n in ("PKT1.BIN", "PKT2.BIN", "BIG.BIN"))
        self.assertEqual(self.tree.listing("XP\\HYDTEMP"), {
            "00000001.PKT": pkt1.read_bytes(),
            "00000001.PK0": pkt2.read_bytes(),
            "README": pkt2.read_bytes(),
            "README.000": pkt2.read_bytes(),
            "BAD-XFER.000": big.read_bytes()[:1000],
            "BAD-XFER.LOG": b"BIG.ZIP 1000 BAD-XFER.000\r\n",
        })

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

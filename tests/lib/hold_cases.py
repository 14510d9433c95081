"""Outgoing mail that batch #2 did not get through, shared by the host and DOS
forms: the bridge holds what HydraCom did not confirm in C:\\XP\\QVX~HOLD (each
file under its own name in a numbered subdirectory) and offers it again in
later sessions, after the mailer's own files.

A Mailer here acts as CrossPoint's Fido mailer does around the bridge: it
lists its outgoing files for batch #1 and, whatever batch #2 ended with,
deletes them afterwards as sent. So whatever the hold did not take is lost,
and the checks look at what the hold has and what the log says.
"""

import os

import session
from bridge_cases import Base, LOG, fixture
from session import batch1, batch2

# The mailer's outgoing files: path, fixture.
OUTGOING = [
    ("C:\\XP\\OUT\\00000002.MO0", "OUTMAIL.BIN"),
    ("C:\\XP\\OUT\\00000003.PKT", "PKT1.BIN"),
    ("C:\\XP\\OUT\\NOTES.ZIP", "NOTES.BIN"),
]
HOLD = "XP\\QVX~HOLD"
# Where the first file of a name waits.
PLACE = "XP\\QVX~HOLD\\1"
ASIDE = "XP\\QVX~HOLD\\ASIDE"
HOLD_OFFERS = 5
INBOUND = ["C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"]
# What the log says about the hold, and nothing else.
HOLD_ENTRIES = ("Held for", "Offered again", "Delivered", "Set aside", "Still held", "Settling the hold",
                "Error: neither", "Error: could not set", "Error: the held")


def result_line(path, letter="H", size=640):
    """A result line of HydraCom 1.00 for a file sent."""
    return f"{letter} {size:6} 38400 bps 9999 cps 0 errors     0 1024 {path.upper()} -1"


def name_of(path):
    return path.rsplit("\\", 1)[1]


def hold_messages(messages):
    """The hold's entries of each batch #2 in an activity log's messages."""
    sessions, current = [], []
    for message in messages:
        if message == "":
            sessions.append(current)
            current = []
        elif message.startswith(HOLD_ENTRIES):
            current.append(message)
    # A batch #2 that ended with a runtime error writes no empty line.
    if current:
        sessions.append(current)
    return sessions


class HoldCases(Base):
    def hold_tree(self, files=OUTGOING):
        tree = self.tree()
        tree.mkdir("XP\\LOG")
        tree.mkdir("XP\\MAIL")
        tree.mkdir("XP\\FILES")
        tree.write("XP\\BATCH2.LST", INBOUND)
        tree.write("XP\\EMPTY.LST", ["; nothing to send"])
        return tree

    def session(self, tree, files, scenario, codes=(0, 0)):
        """One mail session with the mailer's Files ((path, fixture) pairs)
        and the stand-in's Scenario; afterwards the mailer deletes its files."""
        for path, name in files:
            tree.copy_fixture(path, name)
        tree.write("XP\\BATCH1.LST", [path for path, _ in files] or ["; nothing to send"])
        tree.write("XP\\HYDSCEN.TXT", scenario)
        results = self.run_batches(tree, [batch1(), batch2()])
        self.assertExitCodes(results, list(codes))
        for path, _ in files:
            tree.path(path).unlink()
        return results

    def held(self, tree, directory=PLACE):
        """{name: bytes} of the files held in Directory, {} when there is none."""
        return tree.listing(directory) or {}

    def hold_log(self, tree):
        return hold_messages(session.log_messages(tree.read(LOG)))

    def test_a_link_that_drops_loses_nothing(self):
        """The link drops in batch #2 after the first of three files. The two
        others are held; the next session sends them after the mailer's own
        file, exactly once, and the hold is empty again."""
        tree = self.hold_tree()
        sent_first, rest = OUTGOING[0], OUTGOING[1:]
        self.session(tree, OUTGOING, [f"2:line {result_line(sent_first[0])}", "2:exit 1"], codes=(0, 1))
        self.assertEqual(self.held(tree), {name_of(path): fixture(name) for path, name in rest})
        self.assertEqual(self.hold_log(tree), [[
            f"Held for the next session: {path} as QVX~HOLD\\1\\{name_of(path)}" for path, _ in rest]])
        # Where the entries stand: after HydraCom, before the conversion.
        messages = session.log_messages(tree.read(LOG))
        first = messages.index(self.hold_log(tree)[0][0])
        self.assertTrue(messages[first - 1].startswith("Errorlevel: "), messages)
        self.assertEqual(messages[first + 2], "Converting log files")

        # The next session: a new file of the mailer's, then the held ones.
        own = ("C:\\XP\\OUT\\00000004.MO0", "BUNDLE1.BIN")
        self.session(tree, [own], ["2:send"])
        offered = ["QVX~HOLD\\1\\" + name_of(path) for path, _ in rest]
        log = self.hold_log(tree)[1]
        self.assertCountEqual(log, [f"Offered again (1 of {HOLD_OFFERS}): {name}" for name in offered] +
                              [f"Delivered, deleted from the hold: {name}" for name in offered])
        self.assertEqual(self.held(tree), {}, "the hold is empty")
        self.assertNotIn(b"QVX~HOLD", tree.read("XP\\ZMTEMP.LOG"), "the mailer knows nothing of the hold")
        self.assertIn(b"00000004.MO0", tree.read("XP\\ZMTEMP.LOG"))
        # A third session offers nothing again.
        self.session(tree, [], ["2:send"])
        self.assertEqual(self.hold_log(tree)[2], [])
        self.assertFalse(tree.exists(HOLD), "an empty hold goes")
        self.assertFalse(tree.exists("XP\\QVX~HOLD.LST"), "with its index")

    def test_every_file_confirmed_holds_nothing(self):
        tree = self.hold_tree()
        for letter in ("H", "h"):
            with self.subTest(letter=letter):
                self.session(tree, OUTGOING, [f"2:line {result_line(path, letter)}" for path, _ in OUTGOING])
                self.assertFalse(tree.exists(HOLD))
                self.assertEqual(self.hold_log(tree)[-1], [])

    def test_hydracom_gone_in_batch2_holds_everything(self):
        tree = self.hold_tree()
        for path, name in OUTGOING:
            tree.copy_fixture(path, name)
        tree.write("XP\\BATCH1.LST", [path for path, _ in OUTGOING])
        self.assertExitCodes(self.run_batches(tree, [batch1()]), [0])
        tree.path("XP\\HYDRACOM.EXE").unlink()
        self.assertExitCodes(self.run_batches(tree, [batch2()]), [13])
        self.assertEqual(self.held(tree), {name_of(path): fixture(name) for path, name in OUTGOING})

    def test_a_confirmation_must_name_the_file(self):
        """Only an "H" or "h" line whose name is the entry confirms it: a
        failure letter, another path, or the bare name as for a file received
        do not."""
        tree = self.hold_tree()
        path = OUTGOING[0][0]
        other = "C:\\XP\\OTHER\\00000002.MO0"
        self.session(tree, OUTGOING[:1], [
            "2:line " + result_line(path, "X"),
            "2:line " + result_line(other),
            "2:line " + result_line(name_of(path)),
        ])
        self.assertEqual(self.held(tree), {"00000002.MO0": fixture("OUTMAIL.BIN")})

    def test_a_name_held_again_keeps_its_name_in_a_place_of_its_own(self):
        """Two sessions hold a bundle and a file attach of the same names: each
        keeps its name, the second in QVX~HOLD\\2. The third session offers
        all four under those names, so that the remote receives them as they
        were called (and renames on its side as it always does)."""
        tree = self.hold_tree()
        files = [("C:\\XP\\OUT\\0000FFFE.PKT", "PKT1.BIN"), ("C:\\XP\\OUT\\NOTES.ZIP", "NOTES.BIN")]
        again = [("C:\\XP\\OUT\\0000FFFE.PKT", "PKT2.BIN"), ("C:\\XP\\OUT\\NOTES.ZIP", "BUNDLE1.BIN")]
        self.session(tree, files, ["2:exit 1"], codes=(0, 1))
        # The remote skips everything, so nothing is confirmed.
        self.session(tree, again, ["2:exit 0"])
        self.assertEqual(self.held(tree), {name_of(path): fixture(name) for path, name in files})
        self.assertEqual(self.held(tree, HOLD + "\\2"), {name_of(path): fixture(name) for path, name in again})
        # Held files are offered in the order of the directory.
        self.assertCountEqual(self.hold_log(tree)[1], [
            f"Offered again (1 of {HOLD_OFFERS}): QVX~HOLD\\1\\0000FFFE.PKT",
            f"Offered again (1 of {HOLD_OFFERS}): QVX~HOLD\\1\\NOTES.ZIP",
            "Held for the next session: C:\\XP\\OUT\\0000FFFE.PKT as QVX~HOLD\\2\\0000FFFE.PKT",
            "Held for the next session: C:\\XP\\OUT\\NOTES.ZIP as QVX~HOLD\\2\\NOTES.ZIP",
            f"Still held: QVX~HOLD\\1\\0000FFFE.PKT (offered 1 of {HOLD_OFFERS})",
            f"Still held: QVX~HOLD\\1\\NOTES.ZIP (offered 1 of {HOLD_OFFERS})",
        ])
        self.session(tree, [], ["2:send"])
        self.assertCountEqual([m for m in self.hold_log(tree)[2] if m.startswith("Delivered")], [
            f"Delivered, deleted from the hold: QVX~HOLD\\{n}\\{name}" for n in (1, 2)
            for name in ("0000FFFE.PKT", "NOTES.ZIP")])
        self.assertFalse(tree.exists(HOLD))

    def test_a_file_never_confirmed_is_set_aside_and_kept(self):
        tree = self.hold_tree()
        self.session(tree, OUTGOING[:1], ["2:exit 0"])
        # The remote never confirms it (it may have the file already): five
        # sessions offer it, the sixth sets it aside, the seventh still says so.
        sessions = HOLD_OFFERS + 2
        results = self.run_batches(tree, [batch1("EMPTY.LST"), batch2()] * sessions)
        self.assertExitCodes(results, [0] * 2 * sessions)
        name = "QVX~HOLD\\1\\00000002.MO0"
        expected = [[f"Offered again ({n} of {HOLD_OFFERS}): {name}", f"Still held: {name} (offered {n} of {HOLD_OFFERS})"]
                    for n in range(1, HOLD_OFFERS + 1)] + [
            [f"Set aside, no confirmation in {HOLD_OFFERS} sessions: QVX~HOLD\\ASIDE\\00000002.MO0"],
            ["Set aside, not offered: QVX~HOLD\\ASIDE\\00000002.MO0"],
        ]
        self.assertEqual(self.hold_log(tree)[1:], expected)
        self.assertEqual(self.held(tree), {})
        self.assertEqual(self.held(tree, ASIDE), {"00000002.MO0": fixture("OUTMAIL.BIN")})
        # Moved back by the user (into the hold itself, where older versions
        # kept held files), it is offered afresh.
        tree.path(ASIDE + "\\00000002.MO0").rename(tree.path(HOLD) / "00000002.MO0")
        self.session(tree, [], ["2:send"])
        name = "QVX~HOLD\\00000002.MO0"
        self.assertEqual(self.hold_log(tree)[-1], [f"Offered again (1 of {HOLD_OFFERS}): {name}",
                                                   f"Delivered, deleted from the hold: {name}"])
        self.assertEqual(self.held(tree, HOLD), {})

    def test_blanks_around_a_list_entry_do_not_hide_its_confirmation(self):
        """HydraCom sends a list line's first word: an entry with blanks or
        tabs on either side is confirmed, copied and offered as that word."""
        tree = self.hold_tree()
        listed = [" " + OUTGOING[0][0], OUTGOING[1][0] + " \t", "\t" + OUTGOING[2][0].lower()]
        for path, name in OUTGOING:
            tree.copy_fixture(path, name)
        tree.write("XP\\BATCH1.LST", listed)
        tree.write("XP\\HYDSCEN.TXT", ["2:send"])
        self.assertExitCodes(self.run_batches(tree, [batch1(), batch2()]), [0, 0])
        self.assertFalse(tree.exists(HOLD), "everything went out")
        self.assertEqual(self.hold_log(tree), [[]])
        # The link drops during the second file: it and the third are held
        # under their own names.
        for path, name in OUTGOING:
            tree.copy_fixture(path, name)
        tree.write("XP\\HYDSCEN.TXT", ["2:drop 2", "2:send"])
        self.assertExitCodes(self.run_batches(tree, [batch1(), batch2()]), [0, 1])
        self.assertEqual(self.hold_log(tree)[1], [
            f"Held for the next session: {path} as QVX~HOLD\\1\\{name_of(path)}" for path, _ in OUTGOING[1:]])
        self.assertEqual(self.held(tree), {name_of(path): fixture(name) for path, name in OUTGOING[1:]})

    def test_a_session_that_broke_off_does_not_count_an_offer(self):
        """The link drops five times during the mailer's own first file, before
        HydraCom reaches the held file: its count stays. Only a session whose
        HydraCom ended with 0 (the remote skipped it) counts."""
        tree = self.hold_tree()
        self.session(tree, OUTGOING[2:], ["2:exit 1"], codes=(0, 1))
        name = "QVX~HOLD\\1\\NOTES.ZIP"
        own = [("C:\\XP\\OUT\\00000004.MO0", "BUNDLE1.BIN")]
        for _ in range(HOLD_OFFERS):
            self.session(tree, own, ["2:drop 1", "2:send"], codes=(0, 1))
            self.assertEqual(self.hold_log(tree)[-1], [
                f"Offered again (1 of {HOLD_OFFERS}): {name}",
                "Held for the next session: C:\\XP\\OUT\\00000004.MO0 as QVX~HOLD\\1\\00000004.MO0",
                f"Still held: {name} (offered 0 of {HOLD_OFFERS})"])
            tree.path(PLACE + "\\00000004.MO0").unlink()
        self.session(tree, [], ["2:exit 0"])
        self.assertEqual(self.hold_log(tree)[-1], [f"Offered again (1 of {HOLD_OFFERS}): {name}",
                                                   f"Still held: {name} (offered 1 of {HOLD_OFFERS})"])
        self.assertEqual(self.held(tree), {"NOTES.ZIP": fixture("NOTES.BIN")})

    def test_a_result_log_left_by_an_earlier_run_is_not_read(self):
        """HydraCom appends to its result log. One left by a run that never
        got to convert it names a bundle of the same name as the new one:
        it is deleted before HydraCom starts, and the new bundle is held."""
        tree = self.hold_tree()
        path, name = OUTGOING[0]
        tree.write("XP\\QVX~TEMP.LOG", [result_line(path)])
        tree.copy_fixture(path, name)
        tree.write("XP\\BATCH1.LST", [path])
        tree.write("XP\\HYDSCEN.TXT", ["2:exit 1"])
        self.assertExitCodes(self.run_batches(tree, [batch1()]), [0])
        self.assertNotIn(name_of(path).encode(), tree.read("XP\\ZMTEMP.LOG"))
        tree.write("XP\\QVX~TEMP.LOG", [result_line(path)])
        self.assertExitCodes(self.run_batches(tree, [batch2()]), [1])
        messages = session.log_messages(tree.read(LOG))
        self.assertEqual(messages.count("Deleted qvx~temp.log, left by an earlier run"), 2, messages)
        self.assertEqual(self.held(tree), {name_of(path): fixture(name)})

    def test_a_held_copy_keeps_the_originals_date_and_time(self):
        """So that the remote resumes or skips it as it would the original."""
        tree = self.hold_tree()
        path, name = OUTGOING[2]
        tree.copy_fixture(path, name)
        stamp = 1_000_000_000  # 2001-09-09, an even number of seconds
        os.utime(tree.path(path), (stamp, stamp))
        tree.write("XP\\BATCH1.LST", [path])
        tree.write("XP\\HYDSCEN.TXT", ["2:exit 1"])
        self.assertExitCodes(self.run_batches(tree, [batch1(), batch2()]), [0, 1])
        held = tree.path(PLACE + "\\" + name_of(path)).stat().st_mtime
        self.assertAlmostEqual(held, tree.path(path).stat().st_mtime, delta=2)
        self.assertAlmostEqual(held, stamp, delta=2 + 86400, msg="not the time of the copy")

    def test_every_end_of_batch2_keeps_the_mail_and_a_zmodem_log_of_its_own(self):
        """However batch #2 ends, the mailer deletes its outgoing files and
        reads zmtemp.log again: the file waits in the hold (settled by the
        next run when batch #2 could not do it), the next session delivers
        it, and zmtemp.log never holds batch #1's lines."""
        path, name = OUTGOING[2]

        def no_xptemp(tree):
            tree.path("XP\\XPTEMP.LOG").unlink()

        def no_hydracom(tree):
            tree.path("XP\\HYDRACOM.EXE").rename(tree.path("XP\\HYDRACOM.SAV"))

        def control_file(tree):
            tree.write("XP\\HYDRACOM.CTL", ["; HydraCom's own mode"])

        def no_mail_inbound(tree):
            tree.write("XP\\BATCH2.LST", ["C:\\XP\\FILES\\", "-fm:C:\\XP\\NOMAIL\\"])

        def no_free_name(tree):
            tree.write("XP\\FILES\\README.TXT", "older")
            for c in "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ":
                tree.write("XP\\FILES\\README.TX" + c, "older")

        def undo(tree):
            for extra in ("XP\\HYDRACOM.CTL", "XP\\NEWS.TXT"):
                if tree.exists(extra):
                    tree.path(extra).unlink()
            if tree.exists("XP\\HYDRACOM.SAV"):
                tree.path("XP\\HYDRACOM.SAV").rename(tree.path("XP\\HYDRACOM.EXE"))
            tree.write("XP\\BATCH2.LST", INBOUND)
            for older in tree.path("XP\\FILES").glob("README.*"):
                older.unlink()

        cases = [
            # what breaks batch #2, its exit code, settled in the same run
            ("the link drops", None, ["2:exit 1"], 1, True),
            ("xptemp.log is missing", no_xptemp, [], 2, True),
            ("HydraCom is missing", no_hydracom, [], 13, True),
            ("HYDRACOM.CTL lies beside HydraCom", control_file, [], 94, False),
            ("the mail inbound is missing", no_mail_inbound, [], 95, True),
            ("no free name for an older inbound file", no_free_name, ["2:recv NEWS.TXT README.TXT"], 99, True),
        ]
        for case, harm, scenario, code, settled in cases:
            with self.subTest(case):
                tree = self.hold_tree()
                tree.write("XP\\NEWS.TXT", "news")
                tree.copy_fixture(path, name)
                tree.write("XP\\BATCH1.LST", [path])
                # Batch #1's zmtemp.log has a line of its own.
                tree.write("XP\\HYDSCEN.TXT", ["1:line " + result_line("BATCH1.REQ", "X")] + scenario)
                self.assertExitCodes(self.run_batches(tree, [batch1()]), [0])
                self.assertIn(b"BATCH1.REQ", tree.read("XP\\ZMTEMP.LOG"))
                if harm:
                    harm(tree)
                self.assertExitCodes(self.run_batches(tree, [batch2()]), [code])
                self.assertNotIn(b"BATCH1.REQ", tree.read("XP\\ZMTEMP.LOG"))
                tree.path(path).unlink()
                self.assertEqual(self.held(tree), {name_of(path): fixture(name)})
                held = f"Held for the next session: {path} as QVX~HOLD\\1\\{name_of(path)}"
                self.assertEqual(self.hold_log(tree), [[held]] if settled else [[]])
                undo(tree)
                self.session(tree, [], ["2:send"])
                log = self.hold_log(tree)[-1]
                if not settled:
                    self.assertEqual(log[:2], ["Settling the hold of an unfinished batch #2", held])
                self.assertIn("Delivered, deleted from the hold: QVX~HOLD\\1\\" + name_of(path), log)
                self.assertFalse(tree.exists(HOLD))

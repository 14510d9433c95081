"""Outgoing mail that batch #2 did not get through, shared by the host and DOS
forms: the bridge holds what HydraCom did not confirm in C:\\XP\\QVX~HOLD and
offers it again in later sessions, after the mailer's own files.

A Mailer here acts as CrossPoint's Fido mailer does around the bridge: it
lists its outgoing files for batch #1 and, whatever batch #2 ended with,
deletes them afterwards as sent. So whatever the hold did not take is lost,
and the checks look at what the hold has and what the log says.
"""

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
ASIDE = "XP\\QVX~HOLD\\ASIDE"
HOLD_OFFERS = 5
INBOUND = ["C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"]
# What the log says about the hold, and nothing else.
HOLD_ENTRIES = ("Held for", "Offered again", "Delivered", "Set aside", "Error: neither", "Error: could not set",
                "Error: the held")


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

    def held(self, tree, directory=HOLD):
        """{name: bytes} of the held files (the hold's own index is not in it)."""
        return tree.listing(directory)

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
            f"Held for the next session: {path} as QVX~HOLD\\{name_of(path)}" for path, _ in rest]])
        # Where the entries stand: after HydraCom, before the conversion.
        messages = session.log_messages(tree.read(LOG))
        first = messages.index(self.hold_log(tree)[0][0])
        self.assertTrue(messages[first - 1].startswith("Errorlevel: "), messages)
        self.assertEqual(messages[first + 2], "Converting log files")

        # The next session: a new file of the mailer's, then the held ones.
        own = ("C:\\XP\\OUT\\00000004.MO0", "BUNDLE1.BIN")
        self.session(tree, [own], ["2:send"])
        offered = ["QVX~HOLD\\" + name_of(path) for path, _ in rest]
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

    def test_a_name_already_held_gets_a_new_last_character(self):
        tree = self.hold_tree()
        first = [("C:\\XP\\OUT\\00000002.MO0", "OUTMAIL.BIN")]
        second = [("C:\\XP\\OUT\\00000002.MO0", "BUNDLE1.BIN")]
        self.session(tree, first, ["2:exit 1"], codes=(0, 1))
        # The remote skips everything, so nothing is confirmed.
        self.session(tree, second, ["2:exit 0"])
        self.assertEqual(self.held(tree), {"00000002.MO0": fixture("OUTMAIL.BIN"),
                                           "00000002.MO1": fixture("BUNDLE1.BIN")})
        self.assertIn("Held for the next session: C:\\XP\\OUT\\00000002.MO0 as QVX~HOLD\\00000002.MO1",
                      self.hold_log(tree)[1])

    def test_a_file_never_confirmed_is_set_aside_and_kept(self):
        tree = self.hold_tree()
        self.session(tree, OUTGOING[:1], ["2:exit 0"])
        # The remote never confirms it (it may have the file already): five
        # sessions offer it, the sixth sets it aside, the seventh still says so.
        sessions = HOLD_OFFERS + 2
        results = self.run_batches(tree, [batch1("EMPTY.LST"), batch2()] * sessions)
        self.assertExitCodes(results, [0] * 2 * sessions)
        name = "QVX~HOLD\\00000002.MO0"
        expected = [[f"Offered again ({n} of {HOLD_OFFERS}): {name}"] for n in range(1, HOLD_OFFERS + 1)] + [
            [f"Set aside, no confirmation in {HOLD_OFFERS} sessions: QVX~HOLD\\ASIDE\\00000002.MO0"],
            ["Set aside, not offered: QVX~HOLD\\ASIDE\\00000002.MO0"],
        ]
        self.assertEqual(self.hold_log(tree)[1:], expected)
        self.assertEqual(self.held(tree), {})
        self.assertEqual(self.held(tree, ASIDE), {"00000002.MO0": fixture("OUTMAIL.BIN")})
        # Moved back by the user, it is offered afresh.
        tree.path(ASIDE + "\\00000002.MO0").rename(tree.path(HOLD) / "00000002.MO0")
        self.session(tree, [], ["2:send"])
        self.assertEqual(self.hold_log(tree)[-1], [f"Offered again (1 of {HOLD_OFFERS}): {name}",
                                                   f"Delivered, deleted from the hold: {name}"])
        self.assertEqual(self.held(tree), {})

"""QUORVIX CHECK, the setup check a user starts by hand in CrossPoint's
directory, and the messages that tell a user what a run did, shared by the
host and DOS forms: one line per item, each "OK", a "Problem" (exit code 1)
or a "Warning", and not a byte of the tree changed."""

import re

import session
from bridge_cases import LOG, Base
from session import batch1

# CrossPoint's mailer as it comes with Quorvix, and the plain one: its driver
# name is a Pascal string constant.
HYDRA_MAILER = b"MZ" + bytes(600) + b"\x0bquorvix.exe" + bytes(300)
PLAIN_MAILER = b"MZ" + bytes(600) + b"\x06zm.exe" + bytes(300)
PACKED_MAILER = b"MZ\x90\x01LZ91" + bytes(range(256)) * 8

ITEMS = ("HydraCom is", "no HYDRACOM.CTL", "no HYDRACOM.CFG", "XPOINT.CFG read", "XP-FM.EXE starts Quorvix",
         "swap of", "memory: HydraCom would get", "DOS ", "hold: nothing held", "HYDTEMP\\: 0 received files")


def fake_hydracom(minalloc=0x0400, pages=8):
    """An MZ file with the header fields the check reads: the load image in
    512-byte pages and MINALLOC in paragraphs. The check never starts it."""
    header = b"MZ" + (0).to_bytes(2, "little") + pages.to_bytes(2, "little") + bytes(2) + \
        (2).to_bytes(2, "little") + minalloc.to_bytes(2, "little") + (0xFFFF).to_bytes(2, "little")
    return header + bytes(pages * 512 - len(header))


class SetupCheckCases(Base):
    def check_tree(self):
        """A setup in which nothing stands in the way of a session."""
        tree = self.tree()
        tree.mkdir("XP\\LOG")
        tree.write("XP\\XP-FM.EXE", HYDRA_MAILER)
        if self.form == "host":
            # The host's HydraCom stand-in is a host program; the check wants DOS's.
            tree.write("XP\\HYDRACOM.EXE", fake_hydracom())
        return tree

    def check(self, tree, env=None, args=("CHECK",)):
        """Runs the check; returns (exit code, its lines), after making sure
        that it changed nothing."""
        before = tree.snapshot()
        result = self.run_batches(tree, [list(args)], env=env)[0]
        self.assertEqual(tree.snapshot(), before, "the check changed the tree")
        return result.exit_code, [line for line in result.console.replace("\r", "").split("\n") if line]

    def assertItem(self, lines, pattern):
        self.assertTrue(any(re.match(pattern, line) for line in lines),
                        f"no line matching {pattern!r} in:\n" + "\n".join(lines))

    def test_a_good_setup_passes_every_item(self):
        tree = self.check_tree()
        code, lines = self.check(tree)
        self.assertEqual(code, 0, "\n".join(lines))
        self.assertEqual(lines[0], f"Quorvix v{session.VERSION} setup check in C:\\XP\\")
        items = [line for line in lines[1:-1]]
        self.assertEqual(len(items), len(ITEMS), "\n".join(lines))
        for line, item in zip(items, ITEMS):
            self.assertTrue(line.startswith("OK: " + item), f"{line!r} is not OK: {item}")
        self.assertEqual(lines[-1], "Nothing stands in the way of a session. QUORVIX.TXT says more.")
        self.assertItem(lines, r"OK: HydraCom is C:\\XP\\HYDRACOM\.EXE \(\d+ KB\)$")
        self.assertItem(lines, r"OK: XPOINT\.CFG read; the log C:\\XP\\LOG\\QUORVIX\.LOG can be written$")
        memory = int(re.search(r"would get (\d+) KB and needs about (\d+) KB", "\n".join(lines)).group(1))
        self.assertGreater(memory, 400, "a DOS machine of 640 KB leaves HydraCom far more")
        # The check is not a session: no log, and in any case of the argument.
        self.assertIsNone(tree.read(LOG))
        self.assertEqual(self.check(tree, args=("cHeCk",))[0], 0)

    def test_each_problem_is_named_and_fails_the_check(self):
        problems = [
            ("HydraCom missing", lambda t: t.path("XP\\HYDRACOM.EXE").unlink(), None,
             r"Problem: HydraCom not found\. Looked in C:\\XP\\ \(CrossPoint's directory\); QUORVIX, which "
             r"names HydraCom's directory, is not set\. Put HYDRACOM\.EXE into CrossPoint's directory or set "
             r"QUORVIX to its directory$"),
            ("HydraCom no program", lambda t: t.write("XP\\HYDRACOM.EXE", b"echo hello\r\n" * 6000), None,
             r"Problem: C:\\XP\\HYDRACOM\.EXE is no DOS program that can be read"),
            ("HYDRACOM.CTL", lambda t: t.write("XP\\HYDRACOM.CTL", ["SEND X"]), None,
             r"Problem: C:\\XP\\HYDRACOM\.CTL would make HydraCom ignore our command line; move it out"),
            ("no XPOINT.CFG", lambda t: t.path("XP\\XPOINT.CFG").unlink(), None,
             r"Problem: XPOINT\.CFG not found in C:\\XP\\: start QUORVIX CHECK in CrossPoint's directory$"),
            ("plain mailer", lambda t: t.write("XP\\XP-FM.EXE", PLAIN_MAILER), None,
             r"Problem: XP-FM\.EXE is CrossPoint's plain mailer: it starts ZM\.EXE, never Quorvix; install the "
             r"XP-FM\.EXE that comes with Quorvix"),
            ("no mailer", lambda t: t.path("XP\\XP-FM.EXE").unlink(), None,
             r"Problem: no XP-FM\.EXE in C:\\XP\\; install"),
            # A HydraCom that asks for more than there is (MINALLOC of 1 MB).
            ("too little memory", lambda t: t.write("XP\\HYDRACOM.EXE", fake_hydracom(minalloc=0xFFFF)), None,
             r"Problem: memory: HydraCom would get \d+ KB and needs about 10\d\d KB: free conventional memory"),
        ]
        if self.form == "host":
            # On DOS 2 the check itself cannot be read from QUORVIX.EXE (no program path).
            problems.append(("DOS 2", lambda t: None, {"DOSVERSION": "2.11"},
                             r"Problem: DOS 2\.11: HydraCom needs DOS 3\.0 or later$"))
        for name, spoil, env, pattern in problems:
            with self.subTest(name):
                tree = self.check_tree()
                spoil(tree)
                code, lines = self.check(tree, env)
                self.assertEqual(code, 1, "\n".join(lines))
                self.assertItem(lines, pattern)
                self.assertEqual([line for line in lines if line.startswith("Problem")],
                                 [line for line in lines if re.match(pattern, line)], "one problem")
                self.assertTrue(lines[-1].startswith("1 problem in the way of a session"), lines[-1])

    def test_warnings_and_what_waits_leave_the_check_passed(self):
        tree = self.check_tree()
        tree.write("XP\\XP-FM.EXE", PACKED_MAILER)
        tree.write("XP\\HYDRACOM.CFG", ["; the modem's line", "port 2", "SPEED 19200", "handshake hard",
                                        "nocarrier"])
        tree.write("XP\\XPOINT.CFG", ["LOGDIR=C:\\NOLOG"])
        tree.write("XP\\QVX~HOLD\\00000004.MO0", b"held")
        tree.write("XP\\QVX~HOLD\\LAST.ZIP", b"held five times")
        tree.write("XP\\QVX~HOLD.LST", ["00000004.MO0 2", "LAST.ZIP 5"])
        tree.write("XP\\QVX~HOLD\\ASIDE\\OLD.ZIP", b"given up")
        tree.write("XP\\HYDTEMP\\NOTES.ZIP", b"received")
        tree.write("XP\\HYDTEMP\\BAD-XFER.000", b"part")
        tree.write("XP\\HYDTEMP\\BAD-XFER.001", b"orphan")
        tree.write("XP\\HYDTEMP\\BAD-XFER.002", b"its file came whole since")
        tree.write("XP\\HYDTEMP\\BAD-XFER.LOG", ["BIG.ZIP BAD-XFER.000 90000 13577530221",
                                                  "NOTES.ZIP BAD-XFER.002 8 13577530222"])
        code, lines = self.check(tree)
        self.assertEqual(code, 0, "\n".join(lines))
        for pattern in [
            r"Warning: C:\\XP\\HYDRACOM\.CFG sets port 2, speed 19200, handshake hard, no carrier detection; "
            r"the mailer's port and speed win: HydraCom would miss a dropped line; remove NOCARRIER$",
            r"Warning: XPOINT\.CFG read; the log C:\\NOLOG\\QUORVIX\.LOG cannot be written \(error 3\)",
            r"Warning: XP-FM\.EXE names neither QUORVIX\.EXE nor ZM\.EXE \(packed\?\)",
            r"OK: hold: 2 files in QVX~HOLD\\, sent again in the next session's batch #2$",
            r"Warning: 1 file set aside in C:\\XP\\QVX~HOLD\\ASIDE will not be sent again: move them back",
            r"Warning: HYDTEMP\\: 1 received file, not placed \(see QUORVIX\.LOG\): move them into the inbound "
            r"directories; 1 BAD-XFER file HydraCom resumes when the file is offered again$",
            r"Warning: 2 stale BAD-XFER files in HYDTEMP\\ \(named in no BAD-XFER\.LOG line, or the file came "
            r"whole\): they may be deleted$",
        ]:
            self.assertItem(lines, pattern)
        self.assertEqual(lines[-1], "Nothing stands in the way of a session; 6 warnings. QUORVIX.TXT says more.")
        # Received files that a batch #2 has still to place are no warning.
        tree.write("XP\\XPTEMP.LOG", ["R 01-01-96 00:00:00 NOTES.ZIP"])
        code, lines = self.check(tree)
        self.assertItem(lines, r"OK: HYDTEMP\\: 1 received file, which the next session places")

    def test_the_banner_names_the_check_and_changes_nothing(self):
        tree = self.check_tree()
        code, lines = self.check(tree, args=("/?",))
        self.assertEqual(code, 0)
        self.assertEqual(lines[0], f"Quorvix v{session.VERSION}, released {session.RELEASED}")
        self.assertIn("  QUORVIX CHECK   checks the setup for a mail session and changes nothing", lines)
        self.assertIn("The manual is QUORVIX.TXT.", lines)


class RunMessageCases(Base):
    def test_a_failed_batch_leaves_its_reason_and_the_log_on_screen(self):
        tree = self.tree(standin=False)
        tree.mkdir("XP\\LOG")
        tree.write("XP\\BATCH1.LST", ["; nothing to send"])
        result = self.run_batches(tree, [batch1()])[0]
        self.assertEqual(result.exit_code, 13)
        lines = result.console.replace("\r", "").split("\n")
        self.assertIn("Batch failed: no HydraCom. The log: C:\\XP\\LOG\\quorvix.log", lines)
        self.assertEqual(lines[lines.index("Batch failed: no HydraCom. The log: C:\\XP\\LOG\\quorvix.log") - 1],
                         "Mailer session batch #1 terminated.")
        # A batch that went well says nothing of the kind.
        session.install_standin(self.form, tree, "XP")
        result = self.run_batches(tree, [batch1()])[0]
        self.assertEqual(result.exit_code, 0)
        self.assertNotIn("Batch failed", result.console)

    def test_an_empty_poll_says_what_batch_2_still_sends(self):
        poll = ["-b38400", "-nologo", "-c3F8,4", "-w", "sz"]  # the mailer's empty poll
        tree = self.tree()
        tree.mkdir("XP\\LOG")
        self.run_batches(tree, [poll])
        messages = session.log_messages(tree.read(LOG))
        self.assertFalse([m for m in messages if m.startswith("Batch #2 will")], messages)
        # Two held files; one has had its five offers and will be set aside.
        tree.write("XP\\QVX~HOLD\\00000004.MO0", b"held")
        tree.write("XP\\QVX~HOLD\\LAST.ZIP", b"held five times")
        tree.write("XP\\QVX~HOLD.LST", ["00000004.MO0 2", "LAST.ZIP 5"])
        tree.path(LOG).unlink()
        self.run_batches(tree, [poll])
        messages = session.log_messages(tree.read(LOG))
        at = messages.index("No transfer list given: nothing to send")
        self.assertEqual(messages[at + 1], "Batch #2 will still send what waits in QVX~HOLD\\: 1 held file")

"""Parts of unfinished receptions that can never be resumed, shared by the
host and DOS forms. HydraCom leaves a broken reception in HYDTEMP as
BAD-XFER.nnn, named in BAD-XFER.LOG; when the file comes again in another
version it is received afresh and the old part stays for good. Batch #2 of
that session says once that the part may be deleted and records it in
QVX~PART.LST; later sessions say nothing more of it, and QUORVIX CHECK counts
it as stale."""

import session
from bridge_cases import LOG, Base, fixture
from session import batch1, batch2

RECORD = "XP\\QVX~PART.LST"
PARTS = "Left in HYDTEMP: BAD-XFER"
STALE = "Left in HYDTEMP: BAD-XFER.000 (stale: BIGFILE.ZIP arrived complete; it may be deleted)"
RESUMES = "Left in HYDTEMP: BAD-XFER.{} (HydraCom resumes it at a later session)"
LISTED = "Left in HYDTEMP: BAD-XFER.LOG (HydraCom's list of unfinished receptions)"


def part_entries(tree):
    """The entries on parts of each batch #2 in the activity log, sorted."""
    sessions, current = [], []
    for message in session.log_messages(tree.read(LOG)):
        if message == "":
            sessions.append(sorted(current))
            current = []
        elif message.startswith(PARTS):
            current.append(message)
    return sessions


class StalePartCases(Base):
    def parts_tree(self):
        tree = self.tree()
        for directory in ("XP\\MAIL", "XP\\FILES", "XP\\LOG"):
            tree.mkdir(directory)
        tree.copy_fixture("XP\\FIXT\\BIG.BIN", "BIG.BIN")
        tree.write("XP\\FIXT\\HUGE.BIN", fixture("BIG.BIN") * 2)
        tree.write("XP\\FIXT\\OTHER.BIN", fixture("BIG.BIN") * 3)
        tree.write("XP\\FIXT\\THIRD.BIN", b"third reception " * 300)
        tree.write("XP\\BATCH1.LST", ["; nothing to send"])
        tree.write("XP\\BATCH2.LST", ["C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"])
        return tree

    def test_a_part_whose_file_came_whole_is_reported_stale_once(self):
        tree = self.parts_tree()
        # Runs count from 1: session one is runs 1 and 2, the check run 3
        # (no HydraCom), session two runs 4 and 5, session three 6 and 7.
        tree.write("XP\\HYDSCEN.TXT", [
            "@1:fail FIXT\\HUGE.BIN BIGFILE.ZIP",
            "@1:fail FIXT\\OTHER.BIN OTHER.ZIP",
            "; another version of BIGFILE.ZIP: received afresh, whole",
            "@2:recv FIXT\\BIG.BIN BIGFILE.ZIP",
        ])
        results = self.run_batches(tree, [batch1(), batch2(), ["CHECK"], batch1(), batch2()])
        self.assertExitCodes([results[0], results[1], results[3], results[4]], [0, 0, 0, 0])
        self.assertEqual(tree.read("XP\\FILES\\BIGFILE.ZIP"), fixture("BIG.BIN"))
        self.assertEqual(sorted(tree.listing("XP\\HYDTEMP")), ["BAD-XFER.000", "BAD-XFER.001", "BAD-XFER.LOG"])
        for n, expected in enumerate([
            # The session in which BIGFILE.ZIP came whole says so of its old part ...
            [STALE, RESUMES.format("001"), LISTED],
            # ... and the next says nothing of it; the part HydraCom resumes keeps its entry.
            [RESUMES.format("001"), LISTED],
        ], 1):
            with self.subTest(session=n):
                self.assertEqual(part_entries(tree)[n - 1], expected)
        self.assertEqual(len(part_entries(tree)), 2)
        # The check, run once BIGFILE.ZIP had left HYDTEMP, knows the part from the record.
        check = [line for line in results[2].console.replace("\r", "").split("\n") if "BAD-XFER" in line]
        self.assertEqual(check, [
            "OK: HYDTEMP\\: 0 received files; 1 BAD-XFER file HydraCom resumes when the file is offered again",
            "Warning: 1 stale BAD-XFER file in HYDTEMP\\ (named in no BAD-XFER.LOG line, or the file came whole): "
            "they may be deleted"])
        self.assertEqual(len(session.text_lines(tree.read(RECORD))), 1, "one part recorded")

    def test_the_record_keeps_only_the_parts_still_there(self):
        tree = self.parts_tree()
        tree.write("XP\\HYDSCEN.TXT", [
            "@1:fail FIXT\\HUGE.BIN BIGFILE.ZIP",
            "@1:fail FIXT\\OTHER.BIN OTHER.ZIP",
            "@2:recv FIXT\\BIG.BIN BIGFILE.ZIP",
            "; the user has deleted the stale part: HydraCom's next part takes its number",
            "@3:fail FIXT\\THIRD.BIN THIRD.ZIP",
        ])
        self.assertExitCodes(self.run_batches(tree, [batch1(), batch2()]), [0, 0])
        self.assertTrue(tree.exists(RECORD))
        tree.path("XP\\HYDTEMP\\BAD-XFER.000").unlink()
        self.assertExitCodes(self.run_batches(tree, [batch1(), batch2()]), [0, 0])
        # The new BAD-XFER.000 is another part, which HydraCom resumes; no
        # part left is stale, and the record is gone with the one it named.
        self.assertEqual(part_entries(tree)[1], [RESUMES.format("000"), RESUMES.format("001"), LISTED])
        self.assertFalse(tree.exists(RECORD), "the record outlived its part")

"""What the bridge leaves HydraCom on DOS: the memory it keeps while
HydraCom runs, swapped out or not, and that it runs nothing of what it gave
away (its start-up code, platform/sections.h), which the DOS build also checks
when it links (tests/host/test_dos_program_check.py)."""

import pathlib
import shutil
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402
import dos_engine  # noqa: E402
import session  # noqa: E402

# The most the HydraCom stand-in may see less when the bridge starts it than
# when the shell does. Swapped out, the bridge keeps its PSP (which holds
# HydraCom's command tail then) and stub (with a stack of its own, the
# vectors it must set back itself and HydraCom's path), a memory control block
# and the environment it was given; when it cannot swap, its whole block with
# the 11 KB stack, and the code that runs after HydraCom (the conversion, the
# placement, the hold).
SWAPPED_BUDGET = 2 * 1024
UNSWAPPED_BUDGET = 40 * 1024


class MemoryLeftToHydraCom(unittest.TestCase):
    def free_block(self, tree, name):
        text = (tree.read(name) or b"").decode("ascii", "replace").split()
        self.assertEqual(len(text), 2, f"no memory report in {name}")
        return int(text[1])

    def test_bridge_keeps_at_most_its_budget(self):
        cases = [
            # swap, XMS driver, the bridge's cost at least, at most
            ("to disk", False, 1024, SWAPPED_BUDGET),
            ("to XMS", True, 1024, SWAPPED_BUDGET),
            # A directory of the swap file's name: no swap file.
            ("none", False, 11 * 1024, UNSWAPPED_BUDGET),
        ]
        for swap, xms, least, most in cases:
            with self.subTest(swap=swap):
                tree = session.lay_out("dos")
                self.addCleanup(shutil.rmtree, tree.root, True)
                tree.mkdir("XP\\LOG")
                if swap == "none":
                    tree.mkdir("XP\\QVX~SWAP.$$$")
                tree.write("XP\\BATCH1.LST", ["; nothing to send"])
                tree.write("XP\\HYDSCEN.TXT", ["memory C:\\_MEM.TXT"])
                # The same command tail both times: only the bridge in between differs.
                result = dos_engine.run(tree.root, [
                    "cd \\XP",
                    f"HYDRACOM.EXE {session.tail(send='')} > NUL",
                    "copy C:\\_MEM.TXT C:\\_DIRECT.TXT > NUL",
                    "del C:\\_MEM.TXT",
                    "QUORVIX.EXE -c2 -b38400 s @BATCH1.LST > NUL",
                    "copy C:\\_MEM.TXT C:\\_BRIDGE.TXT > NUL",
                    "cd \\",
                ], xms=xms)
                self.assertFalse(result.timed_out, dos_engine.engine() + " hung")
                cost = self.free_block(tree, "_DIRECT.TXT") - self.free_block(tree, "_BRIDGE.TXT")
                self.assertGreater(cost, least, "the bridge cannot cost less than its stack")
                self.assertLessEqual(cost, most, f"the bridge keeps {cost} bytes from HydraCom")
                refused = session.SWAP_REFUSED in session.log_messages(tree.read("XP\\LOG\\QUORVIX.LOG"))
                self.assertEqual(refused, swap == "none")


class PoisonedSessions(bridge_cases.SessionCases, unittest.TestCase):
    """Whole sessions in which HydraCom, before it ends, fills all memory it
    was given and all free memory with HLT: the bridge must finish each batch
    as it always does, without a byte of its released start-up code."""

    form = "dos"

    def run_batches(self, tree, batches, **options):
        scenario = tree.read("XP\\HYDSCEN.TXT") or b""
        if b"poison" not in scenario:
            tree.write("XP\\HYDSCEN.TXT", scenario + b"poison\r\n")
        return super().run_batches(tree, batches, **options)


if __name__ == "__main__":
    unittest.main()

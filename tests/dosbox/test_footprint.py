"""What the bridge leaves HydraCom under DOSBox: it runs nothing of the
memory it gave away (its start-up code, common/resident.h)."""

import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402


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

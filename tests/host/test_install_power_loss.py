"""INSTALL cut off by a power loss after each of its changes to the disk in
turn (the host platform's DOSPOWERCUT), on the host build: the next INSTALL
finishes or takes back the interrupted run, so that the directory ends as it
was before or completely installed, never in between, and no file that was
there before is lost (the cases of tests/lib/install_fault_cases.py). The
INSTALL that takes a run back may be cut off too.
"""

import pathlib
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import install_cases as cases  # noqa: E402
from install_fault_cases import POWER_CASES, POWER_CUT, differences  # noqa: E402
from parallel import run_all  # noqa: E402


class Answer:
    """Case with other answers."""
    def __init__(self, case, answers):
        self.answers = answers
        self.env = case.env
        self.cwd = case.cwd


def cut(drive, case, point):
    """Installs Case in Drive, cut off after change Point; True when it was."""
    code, _ = cases.run_host(drive, case, {"DOSPOWERCUT": str(point)})
    return code == POWER_CUT


def cut_points(case, root):
    """How many changes a whole installation of Case makes: the last point
    at which a run is still cut off (every earlier one is too), found by
    halving."""
    def was_cut_after(point):
        drive = root / f"count{point}"
        cases.lay_out(drive, case.before)
        was_cut = cut(drive, case, point)
        shutil.rmtree(drive)
        return was_cut

    last_cut, first_whole = 0, 500
    if was_cut_after(first_whole):
        raise AssertionError("the installation never ends")
    while first_whole - last_cut > 1:
        middle = (last_cut + first_whole) // 2
        if was_cut_after(middle):
            last_cut = middle
        else:
            first_whole = middle
    return last_cut


@unittest.skipUnless(cases.INSTALL.exists(), "the host installer is not built")
class PowerLoss(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-install-power-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)

    def test_the_next_install_finishes_or_takes_back_a_run_cut_off_anywhere(self):
        def after_cut(case, drive, point):
            """(cut, after a "no", after a "yes", the screen of the "no")."""
            cases.lay_out(drive, case.before)
            was_cut = cut(drive, case, point)
            cut_tree = cases.snapshot(drive)
            _, refused = cases.run_host(drive, Answer(case, b"n"))
            no = cases.snapshot(drive)
            code, installed = cases.run_host(drive, case)
            yes = cases.snapshot(drive)
            shutil.rmtree(drive)
            return was_cut, cut_tree, no, refused, (code, installed), yes

        for n, case in enumerate(POWER_CASES):
            with self.subTest(case.name):
                points = cut_points(case, self.root)
                self.assertGreater(points, 10)
                results = run_all([lambda p=point: after_cut(case, self.root / f"{n}-{p}", p)
                                   for point in range(1, points + 1)])
                for point, (was_cut, cut_tree, no, refused, (code, installed), yes) in enumerate(results, 1):
                    where = f"cut after change {point}"
                    self.assertTrue(was_cut, where)
                    # "n": the run cut off is taken back, or it had finished.
                    self.assertIn(case.outcome(no), ("before", "complete"),
                                  f"{where}: {differences(no, case.before)}")
                    if case.outcome(cut_tree) is None:
                        self.assertIn("cut off earlier", refused, where)
                    # "y" installs, from either.
                    self.assertEqual(code, 0, installed)
                    self.assertEqual(cases.readable(yes), cases.readable(case.complete), where)

    def test_an_install_that_takes_back_may_be_cut_off_too(self):
        case = next(c for c in POWER_CASES if c.name == "over an active older installation")
        points = cut_points(case, self.root)

        def twice(first):
            """Cut after change First, then the next INSTALL after each of its
            changes in turn until one is not cut off; the trees after a third.
            The first cut is made once: each second run starts from a copy of
            what it left (the same files, times and attributes)."""
            trees = []
            cut_off = self.root / f"{first}-cut"
            cases.lay_out(cut_off, case.before)
            cut(cut_off, case, first)
            for second in range(1, 500):
                drive = self.root / f"{first}-{second}"
                shutil.copytree(cut_off, drive, symlinks=True)
                recovering = cut(drive, case, second)
                code, output = cases.run_host(drive, case)
                trees.append((second, code, cases.snapshot(drive)))
                shutil.rmtree(drive)
                if not recovering:
                    return trees
            raise AssertionError("the second installation never ends")

        firsts = range(1, points + 1, 6)
        for first, trees in zip(firsts, run_all([lambda f=f: twice(f) for f in firsts])):
            for second, code, tree in trees:
                where = f"cut after change {first}, then after {second}"
                self.assertEqual(code, 0, where)
                self.assertEqual(cases.readable(tree), cases.readable(case.complete), where)


if __name__ == "__main__":
    unittest.main()

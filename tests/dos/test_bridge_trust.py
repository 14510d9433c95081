"""The bridge under DOS against a hostile remote and a clumsy user (cases in tests/lib/bridge_cases.py)."""

import pathlib
import shutil
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "lib"))
import bridge_cases  # noqa: E402
import dosbox  # noqa: E402
import protection_cases  # noqa: E402
import session  # noqa: E402

# FreeDOS: drive E: stands for C:\XP, made with the test tool as SUBST makes
# it (the boot floppy has no SUBST; DOSBox has none at all).
SUBSTITUTE = session.system("dos") == "freedos"


class DosTrust(bridge_cases.TrustCases, unittest.TestCase):
    form = "dos"
    # DOS opens C:\XP.\ and C:\XP \ as C:\XP\; on the host they name no directory.
    CROSSPOINT_WRITINGS = bridge_cases.TrustCases.CROSSPOINT_WRITINGS + [["C:\\XP.\\"], ["C:\\XP \\"]]
    if SUBSTITUTE:
        CROSSPOINT_WRITINGS = CROSSPOINT_WRITINGS + [["E:\\"], ["e:"], ["E:\\FILES\\..\\"]]

    def run_batches(self, tree, batches, **options):
        if SUBSTITUTE:
            shutil.copyfile(dosbox.dos_program("DOSPROBE.EXE"), tree.path("_SUBST.EXE"))
            options["before"] = ["C:\\_SUBST.EXE subst,E,C:\\XP"] + list(options.get("before", ()))
        return super().run_batches(tree, batches, **options)


class DosProtection(protection_cases.ProtectionCases, unittest.TestCase):
    form = "dos"


if __name__ == "__main__":
    unittest.main()

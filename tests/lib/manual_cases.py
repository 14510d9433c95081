"""The manual's good session (dist/QUORVIX.TXT, "What a good session
leaves"), checked against a session that the mailer stand-in
(tools/mailer_standin/) drives with the command lines and lists of
CrossPoint's mailer, with the HydraCom stand-in; shared by
tests/host/test_manual_sample.py and tests/dos/test_manual_sample.py.

A sample in the manual is the block of lines indented by five blanks after
the line that ends with its title (and empty lines); a line indented further
continues the line before it (the manual's lines end before column 80). Date
and time stamps count as equal whatever they say.
"""

import re
import shutil

import mailer_cases
import session
from build_paths import build_dir
from parallel import run_all

MANUAL = build_dir() / "dist" / "QUORVIX.TXT"
LOG = "XP\\LOG\\QUORVIX.LOG"
BASE = " " * 5

# The point sends a mail bundle and a request for NOTES.ZIP and receives a
# packet in batch #1 and the requested file in batch #2.
REQUEST = ("XP\\0000FFFE.REQ", ["NOTES.ZIP"])
SCENARIO = [
    "1:recv FIXT\\PKT1.BIN 00000001.PKT 400",
    "1:send",
    "2:send",
    "2:recv FIXT\\NOTES.BIN NOTES.ZIP 450",
]
# The zmtemp.log of batch #1 is gone once batch #2 has begun, so a second run
# of the same session ends its batch #1 with HydraCom's status 1 after the
# same transfers: the mailer then starts no batch #2, and batch #1's
# zmtemp.log stays as the mailer read it.
BATCH1_ONLY = "1:exit 1"


def sample(title):
    """The lines of the manual's sample that follows a line ending in Title."""
    lines = MANUAL.read_bytes().decode("cp437").split("\r\n")
    start = next(n for n, line in enumerate(lines) if line.rstrip().endswith(title)) + 1
    while start < len(lines) and not lines[start]:
        start += 1
    block = []
    for line in lines[start:]:
        if not line.startswith(BASE):
            break
        if line.startswith(BASE + " ") and block:
            block[-1] += " " + line.strip()
        else:
            block.append(line[len(BASE):])
    return block


def unstamped(lines):
    return [re.sub(session.STAMP, "{T}", line) for line in lines]


class ManualSampleCases:
    form = None

    def test_the_manuals_good_session_is_what_a_session_writes(self):
        cases = [mailer_cases.Case("the manual's good session", mailer_cases.SESSION, scenario, [])
                 for scenario in (SCENARIO, SCENARIO + [BATCH1_ONLY])]
        trees = [mailer_cases.lay_out(self.form, case, "HydraCom 1.00") for case in cases]
        for tree in trees:
            self.addCleanup(shutil.rmtree, tree.root, True)
            tree.write(*REQUEST)
        results = run_all([lambda t=tree: mailer_cases.run_mailer(self.form, t) for tree in trees])
        (code, console), (batch1_code, batch1_console) = results
        self.assertEqual(code, 0, console)
        self.assertEqual(batch1_code, 1, batch1_console)
        tree, batch1_only = trees
        self.assertIn("send pass ended: 1", session.text_lines(batch1_only.read("XP\\RESULT.TXT")))
        conclusion = session.text_lines(tree.read("XP\\RESULT.TXT"))
        # The manual says why the receive pass lists our own bundle.
        for line in ("received C:\\XP\\OUT\\00000002.MO0", "requested NOTES.ZIP received", "session done"):
            self.assertIn(line, conclusion, results[0][1])

        # The mailer's own command lines, as the stand-in started the bridge.
        passes = [line.split(": ", 1)[1] for line in conclusion if line.startswith(("send pass:", "receive pass:"))]
        self.assertEqual(sample("CrossPoint's mailer starts Quorvix with:"), passes)
        self.assertEqual(unstamped(sample("ZMTEMP.LOG after batch #1:")),
                         unstamped(session.text_lines(batch1_only.read("XP\\ZMTEMP.LOG"))))
        self.assertEqual(unstamped(sample("ZMTEMP.LOG after batch #2:")),
                         unstamped(session.text_lines(tree.read("XP\\ZMTEMP.LOG"))))
        log = session.text_lines(tree.read(LOG))
        self.assertEqual(log[-1], "", "the empty line after the session")
        self.assertEqual(unstamped(sample("QUORVIX.LOG of that session:")), unstamped(log[:-1]))

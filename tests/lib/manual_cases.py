"""The manual's samples of a good session (dist/QUORVIX.TXT, chapter 13),
checked against a real run of the bridge with the HydraCom stand-in; shared
by tests/host/test_manual_sample.py and tests/dos/test_manual_sample.py.

A sample in the manual is the block of lines indented by five blanks after
the line that ends with its title (and empty lines); a line indented further continues
the line before it (the manual's lines end before column 80). Date and time
stamps count as equal whatever they say.
"""

import re

import session
from bridge_cases import Base, mail_tree
from build_paths import build_dir
from session import batch1, batch2

MANUAL = build_dir() / "dist" / "QUORVIX.TXT"
LOG = "XP\\LOG\\QUORVIX.LOG"
BASE = " " * 5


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


class ManualSampleCases(Base):
    def test_the_manuals_good_session_is_what_a_session_writes(self):
        tree = mail_tree(self, ["; mail for 2:2490/1", "C:\\XP\\OUT\\00000002.MO0", "0000FFFE.REQ"],
                         ["C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"], [
                             "1:recv FIXT\\PKT1.BIN 00000001.PKT 400",
                             "1:send",
                             "2:send",
                             "2:recv FIXT\\NOTES.BIN NOTES.ZIP 450",
                         ])
        first = self.run_batches(tree, [batch1()])
        after_first = session.text_lines(tree.read("XP\\ZMTEMP.LOG"))
        second = self.run_batches(tree, [batch2()])
        self.assertExitCodes(first + second, [0, 0])
        self.assertEqual(unstamped(sample("ZMTEMP.LOG after batch #1:")), unstamped(after_first))
        self.assertEqual(unstamped(sample("ZMTEMP.LOG after batch #2:")),
                         unstamped(session.text_lines(tree.read("XP\\ZMTEMP.LOG"))))
        log = session.text_lines(tree.read(LOG))
        self.assertEqual(log[-1], "", "the empty line after the session")
        self.assertEqual(unstamped(sample("QUORVIX.LOG of that session:")), unstamped(log[:-1]))

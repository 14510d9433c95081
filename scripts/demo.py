"""The demonstration of scripts/demo.sh (which builds everything first): a
sample CrossPoint directory in a temporary directory, and three mail sessions
in it, each driven by the mailer stand-in MAILSTAN.EXE, which starts
QUORVIX.EXE for batch #1 and batch #2 in headless DOSBox exactly as
CrossPoint's Fido mailer does, with the HydraCom stand-in in place of a modem
session:

1. a good session: mail and a file request out, mail and files in;
2. a session whose link breaks in batch #2: CrossPoint counts its outgoing
   mail as sent and deletes it, Quorvix keeps what did not go out in QVX~HOLD;
3. the next call, an empty poll, whose batch #2 delivers what was held.

For each it shows HydraCom's command lines, zmtemp.log, what CrossPoint
concludes, the session's activity log and where the files are.
QUORVIX_DEMO_KEEP=1 keeps the directory.
"""

import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "lib"))
import mailer_cases  # noqa: E402

# The point's setup as CrossPoint's mailer knows it: its boss on COM1, one
# packed mail to send, a file request, and the two inbound directories.
SETTINGS = mailer_cases.SESSION
# What the HydraCom stand-in does in each batch, in place of a modem session:
# the boss sends a packet, the requested file and a README.TXT that the file
# inbound already holds in batch #1, a mail bundle and a nodelist in batch #2.
SCENARIO = [
    "1:recv FIXT\\PKT1.BIN 00000001.PKT 400",
    "1:send",
    "1:recv FIXT\\README.BIN FILES",
    "1:recv FIXT\\README.BIN README.TXT",
    "2:recv FIXT\\BUNDLE2.BIN 0000FFFE.TU0 1000",
    "2:send",
    "2:recv FIXT\\NOTES.BIN NODELIST.ZIP 250",
]

# The next day: three files to send and nothing to request. The boss sends a
# packet in batch #1; in batch #2 the link breaks during our second file.
BROKEN_OUTGOING = {"C:\\XP\\OUT\\00000002.TU0": "OUTMAIL.BIN", "C:\\XP\\OUT\\00000004.PKT": "PKT2.BIN",
                   "C:\\XP\\OUT\\NEWS.ZIP": "NEWS.BIN"}
BROKEN_SETTINGS = mailer_cases.EMPTY_POLL + ["send " + path for path in BROKEN_OUTGOING]
BROKEN_SCENARIO = ["1:recv FIXT\\PKT2.BIN 00000003.PKT", "1:send", "2:drop 2", "2:send"]

# The call after it: nothing to send, so the mailer polls without a list.
POLL_SETTINGS = mailer_cases.EMPTY_POLL
POLL_SCENARIO = ["1:send", "2:send"]

DIRECTORIES = ("XP\\OUT", "XP\\MAIL", "XP\\FILES", "XP\\HYDTEMP", "XP\\QVX~HOLD")


def heading(text):
    print()
    print("== " + text)


def show_lines(lines, indent="   "):
    if lines is None:
        print(indent + "(missing)")
    elif not lines:
        print(indent + "(empty)")
    for line in lines or []:
        print(indent + line)


def lines_of(data):
    if data is None:
        return None
    return [line for line in data.decode("cp437").split("\r\n") if line]


def files_under(top):
    """{DOS path below Top: size} of every file in Top and its subdirectories."""
    found = {}
    for directory, _, names in os.walk(top):
        for name in names:
            path = os.path.join(directory, name)
            found[os.path.relpath(path, top).replace(os.sep, "\\").upper()] = os.path.getsize(path)
    return found


def show_files(tree):
    heading("Where the files are now")
    for directory in DIRECTORIES:
        top = tree.path(directory)
        if not top.is_dir():
            print(f"   C:\\{directory}\\ is not there")
            continue
        files = files_under(top)
        print(f"   C:\\{directory}\\" + ("" if files else "   (empty)"))
        for name in sorted(files):
            print(f"      {name:<16} {files[name]:>6} bytes")


def run_session(tree, title, settings, scenario):
    """One call of the mailer stand-in, which ends with 0 when the session
    got as far as its receive pass; shows what it did. Returns that code."""
    print()
    print("#" * 78)
    print("# " + title)
    print("#" * 78)
    tree.write("XP\\SESSION.TXT", settings)
    tree.write("XP\\HYDSCEN.TXT", scenario)
    tree.path("XP\\HYDTAIL.TXT").unlink(missing_ok=True)
    log_before = len(lines_of(tree.read("XP\\LOG\\QUORVIX.LOG")) or [])

    heading("The mailer's settings (the mailer stand-in's SESSION.TXT)")
    show_lines(lines_of(tree.read("XP\\SESSION.TXT")))
    code, console = mailer_cases.run_mailer("dos", tree)

    heading("HydraCom's command lines, batch #1 and batch #2")
    show_lines(lines_of(tree.read("XP\\HYDTAIL.TXT")))
    heading("What went over the line (the HydraCom stand-in's screen)")
    show_lines([line for line in console.splitlines() if line.startswith(("Sent ", "Received "))])
    heading("ZMTEMP.LOG after batch #2, as the mailer reads it")
    show_lines(lines_of(tree.read("XP\\ZMTEMP.LOG")))
    heading(f"What CrossPoint concludes (the mailer stand-in ended with {code})")
    show_lines(lines_of(tree.read("XP\\RESULT.TXT")))
    heading("This session's entries in the activity log C:\\XP\\LOG\\QUORVIX.LOG")
    show_lines((lines_of(tree.read("XP\\LOG\\QUORVIX.LOG")) or [])[log_before:])
    show_files(tree)
    if code != 0:
        print("\nThe mailer stand-in did not end as it should; it said:")
        print(console)
    return code


def main():
    case = mailer_cases.Case("the demonstration", SETTINGS, SCENARIO, [])
    tree = mailer_cases.lay_out("dos", case, "HydraCom 1.00")
    try:
        tree.copy_fixture("XP\\FILES\\README.TXT", "OLDREAD.BIN")
        print("Quorvix demonstration: three mail sessions under DOSBox, driven as CrossPoint's mailer drives them")
        print(f"Sample CrossPoint directory C:\\XP (on this machine {tree.path('XP')})")

        codes = [run_session(tree, "1. A good session", SETTINGS, SCENARIO)]
        print()
        print("   How to read it:")
        print("   - Z in ZMTEMP.LOG is a file received, z a file sent; the mailer counts both as done.")
        print("   - \"received C:\\XP\\OUT\\00000002.MO0\" is our own bundle: Hydra sent it in batch #2, and the mailer"
              " logs every success line of its receive pass as received.")
        print("   - README.TX1 is the older README.TXT, kept under a new last character.")

        for path, fixture in BROKEN_OUTGOING.items():
            tree.copy_fixture(path[3:], fixture)
        codes.append(run_session(tree, "2. The next day the link breaks in batch #2, during our second file",
                                 BROKEN_SETTINGS, BROKEN_SCENARIO))
        print()
        print("   How to read it:")
        print("   - CrossPoint's receive pass ended with 1, a receive error, and CrossPoint counts all its")
        print("     outgoing mail as sent all the same: it deleted the three files from C:\\XP\\OUT\\.")
        print("   - Quorvix held the two that HydraCom did not confirm (\"Held for the next session\"):")
        print("     they wait in C:\\XP\\QVX~HOLD\\.")

        codes.append(run_session(tree, "3. The next call: nothing to send, an empty poll", POLL_SETTINGS,
                                 POLL_SCENARIO))
        print()
        print("   How to read it:")
        print("   - Batch #2 sent the held files after the mailer's own (none this time) and deleted each one")
        print("     that HydraCom confirmed (\"Delivered, deleted from the hold\"). ZMTEMP.LOG does not name")
        print("     them: the mailer knows nothing of the hold.")
        return 0 if codes == [0, 0, 0] else 1
    finally:
        if os.environ.get("QUORVIX_DEMO_KEEP") == "1":
            print(f"\nThe sample directory stays in {tree.root}")
        else:
            shutil.rmtree(tree.root, ignore_errors=True)
            print("\n(QUORVIX_DEMO_KEEP=1 bash scripts/demo.sh keeps the sample directory.)")


if __name__ == "__main__":
    sys.exit(main())

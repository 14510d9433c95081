"""The demonstration mail session of scripts/demo.sh (which builds the DOS
programs first): a sample CrossPoint directory in a temporary directory, the
mailer stand-in MAILSTAN.EXE starting QUORVIX.EXE for batch #1 and batch #2
in headless DOSBox exactly as CrossPoint's Fido mailer does, with the
HydraCom stand-in in place of a modem session. Then HydraCom's command lines,
zmtemp.log, what CrossPoint concludes from the session, the activity log and
where the received files went. QUORVIX_DEMO_KEEP=1 keeps the directory.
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


def heading(text):
    print()
    print("== " + text)


def show_text(data, indent="   "):
    if data is None:
        print(indent + "(missing)")
    elif not data:
        print(indent + "(empty)")
    else:
        for line in data.decode("cp437").split("\r\n"):
            if line:
                print(indent + line)


def main():
    case = mailer_cases.Case("the demonstration", SETTINGS, SCENARIO, [])
    tree = mailer_cases.lay_out("dos", case, "HydraCom 1.00")
    try:
        tree.copy_fixture("XP\\FILES\\README.TXT", "OLDREAD.BIN")
        print("Quorvix demonstration: one mail session under DOSBox, driven as CrossPoint's mailer drives it")
        print(f"Sample CrossPoint directory C:\\XP (on this machine {tree.path('XP')})")
        heading("The mailer's settings (the mailer stand-in's SESSION.TXT)")
        show_text(tree.read("XP\\SESSION.TXT"))

        code, console = mailer_cases.run_mailer("dos", tree)

        heading("HydraCom's command lines, batch #1 and batch #2")
        show_text(tree.read("XP\\HYDTAIL.TXT"))
        heading("ZMTEMP.LOG after batch #2, as the mailer reads it")
        show_text(tree.read("XP\\ZMTEMP.LOG"))
        heading(f"What CrossPoint concludes (the mailer stand-in ended with {code})")
        show_text(tree.read("XP\\RESULT.TXT"))
        heading("Activity log C:\\XP\\LOG\\QUORVIX.LOG")
        show_text(tree.read("XP\\LOG\\QUORVIX.LOG"))

        heading("Where the files are now")
        for directory in ("XP\\OUT", "XP\\MAIL", "XP\\FILES", "XP\\HYDTEMP", "XP\\QVX~HOLD"):
            files = tree.listing(directory)
            if files is None:
                print(f"   C:\\{directory}\\ is not there")
                continue
            print(f"   C:\\{directory}\\" + ("" if files else "   (empty)"))
            for name in sorted(files):
                print(f"      {name:<13} {len(files[name]):>6} bytes")
        print("   (README.TX1 is the older README.TXT, kept under a new last character;")
        print("    CrossPoint deleted the outgoing mail it counts as sent)")
        if code != 0:
            print("\nThe session did not end as it should; the mailer said:")
            print(console)
        return 1 if code != 0 else 0
    finally:
        if os.environ.get("QUORVIX_DEMO_KEEP") == "1":
            print(f"\nThe sample directory stays in {tree.root}")
        else:
            shutil.rmtree(tree.root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

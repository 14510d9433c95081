"""The demonstration mail session of scripts/demo.sh (which builds the DOS
programs first): a sample CrossPoint directory in a temporary directory,
QUORVIX.EXE running batch #1 and batch #2 in headless DOSBox with the
HydraCom stand-in, then zmtemp.log after each batch, the activity log and
where the received files went. QUORVIX_DEMO_KEEP=1 keeps the directory.
"""

import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "lib"))
import session  # noqa: E402

BATCH1_LIST = [
    "; what CrossPoint sends to its boss 2:2490/1",
    "C:\\XP\\OUT\\00000002.MO0",
    "NEWS.TXT",
    "0000FFFE.REQ",
]
BATCH2_LIST = [
    "; where CrossPoint wants the received files",
    "C:\\XP\\FILES\\",
    "-fm:C:\\XP\\MAIL\\",
]
# What the HydraCom stand-in does in each batch, in place of a modem session.
SCENARIO = [
    "1:recv FIXT\\PKT1.BIN 00000001.PKT 400",
    "1:send",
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


def show_batch(tree, number, args, result):
    heading(f"Batch #{number}: QUORVIX.EXE {' '.join(args)}   -> exit code {result.exit_code}")
    tails = (tree.read("XP\\HYDTAIL.TXT") or b"").decode("cp437").split("\r\n")
    if len(tails) > number:
        print("   HydraCom was started with: " + tails[number - 1])
    print("   zmtemp.log, as the mailer reads it:")
    show_text(tree.read("XP\\ZMTEMP.LOG"), "      ")


def main():
    tree = session.lay_out("dos", config=["; CrossPoint configuration (excerpt)",
                                          "LOGDIR=C:\\XP\\LOG"])
    try:
        for name in ("PKT1.BIN", "README.BIN", "BUNDLE2.BIN", "NOTES.BIN"):
            tree.copy_fixture("XP\\FIXT\\" + name, name)
        tree.copy_fixture("XP\\OUT\\00000002.MO0", "OUTMAIL.BIN")
        tree.copy_fixture("XP\\NEWS.TXT", "NEWS.BIN")
        tree.write("XP\\0000FFFE.REQ", ["FILES"])
        for directory in ("XP\\MAIL", "XP\\FILES", "XP\\LOG"):
            tree.mkdir(directory)
        tree.copy_fixture("XP\\FILES\\README.TXT", "OLDREAD.BIN")
        tree.write("XP\\BATCH1.LST", BATCH1_LIST)
        tree.write("XP\\BATCH2.LST", BATCH2_LIST)
        tree.write("XP\\HYDSCEN.TXT", SCENARIO)

        print("Quorvix demonstration: one mail session under DOSBox")
        print(f"Sample CrossPoint directory C:\\XP (on this machine {tree.path('XP')})")
        print("   batch #1 list BATCH1.LST:")
        show_text(session.dos_lines(BATCH1_LIST), "      ")
        print("   batch #2 list BATCH2.LST:")
        show_text(session.dos_lines(BATCH2_LIST), "      ")

        mailer = session.Mailer("dos")
        failed = False
        for number, args in ((1, session.batch1()), (2, session.batch2())):
            result = mailer.run(tree, [args])[0]
            show_batch(tree, number, args, result)
            failed = failed or result.exit_code != 0

        heading("Activity log C:\\XP\\LOG\\QUORVIX.LOG")
        show_text(tree.read("XP\\LOG\\QUORVIX.LOG"))

        heading("Where the received files went")
        for directory in ("XP\\MAIL", "XP\\FILES", "XP\\HYDTEMP"):
            files = tree.listing(directory)
            if files is None:
                print(f"   C:\\{directory}\\ is gone")
                continue
            print(f"   C:\\{directory}\\")
            for name in sorted(files):
                print(f"      {name:<13} {len(files[name]):>6} bytes")
        print("   (README.TX1 is the older README.TXT, kept under a new last character)")
        return 1 if failed else 0
    finally:
        if os.environ.get("QUORVIX_DEMO_KEEP") == "1":
            print(f"\nThe sample directory stays in {tree.root}")
        else:
            shutil.rmtree(tree.root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

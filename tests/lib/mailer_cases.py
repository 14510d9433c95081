"""Whole mail sessions driven by the mailer stand-in (tools/mailer_standin/),
which starts QUORVIX.EXE as CrossPoint's Fido mailer does and writes down
what CrossPoint concludes: which outgoing files count as sent (and are
deleted) or are kept, which received files it imports, which requests it
considers fulfilled. Shared by the host form (tests/host) and the DOS form
(tests/dos, on DOSBox and FreeDOS).

Every case runs twice, against a HydraCom stand-in with HydraCom 1.00's
result letters (R received, H sent) and with the older ones (H received,
h sent): CrossPoint must conclude the same from both.
"""

import os
import shutil

import dos_engine
import dosbox
import hostrun
import session
from parallel import run_all

SESSION = [
    "; the point's session with its boss",
    "baud 38400",
    "port 3F8,4",
    "send C:\\XP\\OUT\\00000002.MO0",
    "request 0000FFFE.REQ",
    "files C:\\XP\\FILES\\",
    "mail C:\\XP\\MAIL\\",
]
EMPTY_POLL = [line for line in SESSION if not line.startswith(("send", "request"))]
AKAS = SESSION + ["request 00000001.REQ", "request 0002FFFF.REQ"]
REQUESTED = {"0000FFFE.REQ": ["FILES"], "00000001.REQ": ["NODELIST"], "0002FFFF.REQ": ["ALLFILES ; an AKA's"]}

SEND = "send pass: -b38400 -nologo -c3F8,4 sz @zmtemp.par"
POLL = "send pass: -b38400 -nologo -c3F8,4 -w sz"
RECEIVE = "receive pass: -b38400 -nologo -c3F8,4 rz -o3 -ti300 @zmtemp.par"
OUT = "C:\\XP\\OUT\\00000002.MO0"
KEPT = ["outgoing kept " + OUT, "request not sent 0000FFFE.REQ", "session failed"]


class Case:
    def __init__(self, name, settings, scenario, conclusion, code=0, control_file=False, configuration=None,
                 line_used=None, logged=()):
        self.name = name
        self.settings = settings      # SESSION.TXT for the mailer stand-in
        self.scenario = scenario      # HYDSCEN.TXT for the HydraCom stand-in
        self.conclusion = conclusion  # RESULT.TXT, line for line
        self.code = code              # the mailer stand-in's exit code
        self.control_file = control_file  # HYDRACOM.CTL beside HydraCom
        self.configuration = configuration  # HYDRACOM.CFG beside HydraCom, its lines
        self.line_used = line_used    # what HydraCom used in batch #1 (HYDLINE.TXT's first line)
        self.logged = logged          # entries the activity log holds, among others


def done(send_pass, receive_pass):
    """What CrossPoint concludes from a session that sent the mail and the
    request and received nothing."""
    return ["connect 1", send_pass, "sent 0000FFFE.REQ", "send pass ended: 0", receive_pass, "received " + OUT,
            "receive pass ended: 0", "outgoing sent " + OUT, "request sent 0000FFFE.REQ",
            "requested FILES not received", "session done"]


def requests(count):
    """The boss's request and those of Count - 1 AKAs."""
    return ["0000FFFE.REQ"] + ["0000%04X.REQ" % (0x100 + n) for n in range(1, count)]


CASES = [
    Case("a whole session", SESSION, [
        "1:recv FIXT\\PKT1.BIN 00000001.PKT 400",
        "1:send",
        "1:recv FIXT\\README.BIN FILES",
        "2:recv FIXT\\BUNDLE2.BIN 0000FFFE.TU0",
        "2:send",
    ], ["connect 1", SEND, "sent 0000FFFE.REQ", "send pass ended: 0", RECEIVE,
        "received C:\\XP\\MAIL\\0000FFFE.TU0", "received " + OUT, "received C:\\XP\\MAIL\\00000001.PKT",
        "received C:\\XP\\FILES\\FILES", "receive pass ended: 0",
        "outgoing sent " + OUT, "request sent 0000FFFE.REQ", "import C:\\XP\\MAIL\\0000FFFE.TU0",
        "import C:\\XP\\MAIL\\00000001.PKT", "import C:\\XP\\FILES\\FILES", "requested FILES received",
        "session done"]),
    # Nothing to send: "-w sz" without a list, and the mail still comes in.
    Case("an empty poll", EMPTY_POLL, [
        "1:recv FIXT\\PKT1.BIN 00000001.PKT",
        "send",
        "2:recv FIXT\\NOTES.BIN NOTES.ZIP",
    ], ["connect 1", POLL, "send pass ended: 0", RECEIVE, "received C:\\XP\\FILES\\NOTES.ZIP",
        "received C:\\XP\\MAIL\\00000001.PKT", "receive pass ended: 0", "import C:\\XP\\FILES\\NOTES.ZIP",
        "import C:\\XP\\MAIL\\00000001.PKT", "session done"]),
    # One request per system polled: the boss and two AKAs.
    Case("requests for the boss and its AKAs", AKAS, [
        "1:send",
        "1:recv FIXT\\README.BIN FILES",
        "1:recv FIXT\\NOTES.BIN NODELIST",
        "2:send",
    ], ["connect 1", SEND, "sent 0000FFFE.REQ", "sent 00000001.REQ", "sent 0002FFFF.REQ",
        "send pass ended: 0", RECEIVE, "received " + OUT, "received C:\\XP\\FILES\\FILES",
        "received C:\\XP\\FILES\\NODELIST", "receive pass ended: 0", "outgoing sent " + OUT,
        "request sent 0000FFFE.REQ", "request sent 00000001.REQ", "request sent 0002FFFF.REQ",
        "import C:\\XP\\FILES\\FILES", "import C:\\XP\\FILES\\NODELIST", "requested FILES received",
        "requested NODELIST received", "requested ALLFILES not received", "session done"]),
    # The link breaks while the request goes out: the mail is kept.
    Case("carrier lost in batch #1", SESSION, [
        "1:recv FIXT\\PKT1.BIN 00000001.PKT",
        "drop 1",
        "send",
    ], ["connect 1", SEND, "send pass ended: 1", "carrier lost"] + KEPT, code=1),
    # The link breaks while the mail goes out in batch #2: CrossPoint counts
    # it as sent all the same (and deletes it); what came in is imported.
    Case("carrier lost in batch #2", SESSION, [
        "1:send",
        "1:recv FIXT\\PKT1.BIN 00000001.PKT",
        "2:recv FIXT\\BUNDLE2.BIN 0000FFFE.TU0",
        "2:drop 1",
        "2:send",
    ], ["connect 1", SEND, "sent 0000FFFE.REQ", "send pass ended: 0", RECEIVE,
        "received C:\\XP\\MAIL\\0000FFFE.TU0", "received C:\\XP\\MAIL\\00000001.PKT", "receive pass ended: 1",
        "receive error", "outgoing sent " + OUT, "request sent 0000FFFE.REQ",
        "import C:\\XP\\MAIL\\0000FFFE.TU0", "import C:\\XP\\MAIL\\00000001.PKT",
        "requested FILES not received", "session done"]),
    # HydraCom's runtime error (no COM port): a session that never ran.
    Case("HydraCom's status 2", SESSION, ["1:noport"],
         ["connect 1", SEND, "send pass ended: 1", "carrier lost"] + KEPT, code=1),
    # The first call breaks after two files came in; the redial's batch #1
    # must not lose them. The remote offers the packet again, and HydraCom
    # skips what it already has.
    Case("a redial", SESSION + ["connects 3"], [
        "@1:recv FIXT\\PKT1.BIN 00000001.PKT",
        "@1:recv FIXT\\README.BIN README.TXT",
        "@1:exit 1",
        "@2:recv FIXT\\PKT1.BIN 00000001.PKT",
        "@2:recv FIXT\\PKT2.BIN 00000003.PKT",
        "1:send",
        "2:send",
    ], ["connect 1", SEND, "sent 0000FFFE.REQ", "send pass ended: 1", "carrier lost",
        "connect 2", SEND, "sent 0000FFFE.REQ", "send pass ended: 0", RECEIVE, "received " + OUT,
        "received C:\\XP\\MAIL\\00000001.PKT", "received C:\\XP\\FILES\\README.TXT",
        "received C:\\XP\\MAIL\\00000003.PKT", "receive pass ended: 0", "outgoing sent " + OUT,
        "request sent 0000FFFE.REQ", "import C:\\XP\\MAIL\\00000001.PKT", "import C:\\XP\\FILES\\README.TXT",
        "import C:\\XP\\MAIL\\00000003.PKT", "requested FILES not received", "session done"]),
    # The mailer's line settings. -d: HydraCom ignores the carrier too, where
    # the line gives none (a null-modem cable); without -d it would end at once.
    Case("carrier detect ignored", SESSION + ["nocarrier"], ["wires nodcd", "send"],
         done(SEND.replace(" sz", " -d sz"), RECEIVE.replace(" rz", " -d rz")),
         line_used="PORT 1 SPEED 38400 HANDSHAKE HAR CARRIER IGNORED"),
    Case("no carrier detect on the line", SESSION, ["wires nodcd", "send"],
         ["connect 1", SEND, "send pass ended: 1", "carrier lost"] + KEPT, code=1,
         line_used="PORT 1 SPEED 38400 HANDSHAKE HAR CARRIER WATCHED"),
    # ... or HYDRACOM.CFG says so.
    Case("NOCARRIER in HYDRACOM.CFG", SESSION, ["wires nodcd", "send"], done(SEND, RECEIVE),
         configuration=["; a null-modem cable", "NOCARRIER"],
         line_used="PORT 1 SPEED 38400 HANDSHAKE HAR CARRIER WATCHED".replace("WATCHED", "IGNORED") + " HYDRACOM.CFG"),
    # -h: no hardware handshake, where the line gives no CTS.
    Case("CTS ignored", SESSION + ["nocts"], ["wires nocts", "send"],
         done(SEND.replace(" sz", " -h sz"), RECEIVE.replace(" rz", " -h rz")),
         line_used="PORT 1 SPEED 38400 HANDSHAKE NON CARRIER WATCHED"),
    # A FOSSIL HydraCom finds by itself; an IRQ it cannot be given is logged.
    Case("a FOSSIL driver", [line for line in SESSION if not line.startswith("port")] + ["fossil 2"], ["send"],
         done(SEND.replace("-c3F8,4", "-c2 -f"), RECEIVE.replace("-c3F8,4", "-c2 -f")),
         line_used="PORT 2 SPEED 38400 HANDSHAKE HAR CARRIER WATCHED"),
    # No line of HYDRACOM.CFG sets an IRQ: the note stays with one there.
    Case("an IRQ HydraCom cannot be given", [line for line in SESSION if not line.startswith("port")] + [
        "port 2F8,5"], ["send"], done(SEND.replace("3F8,4", "2F8,5"), RECEIVE.replace("3F8,4", "2F8,5")),
         configuration=["NOINIT"], line_used="PORT 2 SPEED 38400 HANDSHAKE HAR CARRIER WATCHED HYDRACOM.CFG",
         logged=["HydraCom takes no IRQ: for IRQ 5 load a FOSSIL driver"]),
    # Six requests or more do not fit HydraCom's command line: every one is
    # sent all the same.
    Case("twenty requests", [line for line in SESSION if not line.startswith("request")] + [
        "request " + name for name in requests(20)], ["1:send", "2:send"],
         ["connect 1", SEND] + ["sent " + name for name in requests(20)] + [
             "send pass ended: 0", RECEIVE, "received " + OUT, "receive pass ended: 0", "outgoing sent " + OUT] + [
             "request sent " + name for name in requests(20)] + ["requested FILES not received", "session done"],
         logged=["File requests sent from qvx~req.lst"]),
    # HYDRACOM.CTL would make HydraCom ignore its command line.
    Case("HYDRACOM.CTL beside HydraCom", SESSION, ["send"],
         ["connect 1", SEND, "send pass ended: 94", "carrier lost"] + KEPT, code=1, control_file=True),
]

DIALECTS = {"HydraCom 1.00": [], "older letters": ["letters older"]}


def mailer_program(form):
    if form == "host":
        return hostrun.host_program("mailer-standin")
    return dosbox.dos_program("MAILSTAN.EXE")


def lay_out(form, case, dialect):
    tree = session.lay_out(form)
    shutil.copyfile(mailer_program(form), tree.path("XP\\MAILSTAN.EXE"))
    os.chmod(tree.path("XP\\MAILSTAN.EXE"), 0o755)
    for name in ("PKT1.BIN", "PKT2.BIN", "BUNDLE2.BIN", "NOTES.BIN", "README.BIN"):
        tree.copy_fixture("XP\\FIXT\\" + name, name)
    tree.copy_fixture("XP\\OUT\\00000002.MO0", "OUTMAIL.BIN")
    for name, lines in REQUESTED.items():
        tree.write("XP\\" + name, lines)
    for line in case.settings:
        if line.startswith("request ") and line[8:] not in REQUESTED:
            tree.write("XP\\" + line[8:], b"")
    for directory in ("XP\\MAIL", "XP\\FILES", "XP\\LOG"):
        tree.mkdir(directory)
    tree.write("XP\\SESSION.TXT", case.settings)
    tree.write("XP\\HYDSCEN.TXT", DIALECTS[dialect] + case.scenario)
    if case.control_file:
        tree.write("XP\\HYDRACOM.CTL", ["; HydraCom's own session control"])
    if case.configuration:
        tree.write("XP\\HYDRACOM.CFG", case.configuration)
    if case.line_used:
        tree.write("XP\\HYDLINE.TXT", b"")  # the stand-in notes what it used
    return tree


def run_mailer(form, tree, timeout=300):
    """Runs the mailer stand-in in C:\\XP: (exit code or None, console)."""
    if form == "host":
        result = hostrun.run(tree.root, tree.path("XP"), tree.path("XP\\MAILSTAN.EXE"),
                             ["SESSION.TXT", "RESULT.TXT"], timeout=timeout)
        return result.exit_code, result.console + result.stderr.decode("cp437")
    run = dos_engine.run(tree.root, ["cd \\XP", "C:\\XP\\MAILSTAN.EXE SESSION.TXT RESULT.TXT > C:\\_OUT.TXT", "cd \\"],
                     timeout=timeout)
    console = tree.read("_OUT.TXT") or b""
    tree.path("_OUT.TXT").unlink(missing_ok=True)
    return run.errorlevel, console.decode("cp437")


class MailerSessionCases:
    form = None

    def test_what_crosspoint_concludes(self):
        runs = [(case, dialect) for case in CASES for dialect in DIALECTS]
        trees = [lay_out(self.form, case, dialect) for case, dialect in runs]
        for tree in trees:
            self.addCleanup(shutil.rmtree, tree.root, True)
        results = run_all([lambda t=tree: run_mailer(self.form, t) for tree in trees])
        for (case, dialect), tree, (code, console) in zip(runs, trees, results):
            with self.subTest(case=case.name, dialect=dialect):
                conclusion = session.text_lines(tree.read("XP\\RESULT.TXT") or b"")
                self.assertEqual(conclusion, case.conclusion, f"what CrossPoint concludes; console:\n{console}")
                self.assertEqual(code, case.code, console)
                # What counts as sent is deleted; what is kept stays as it was.
                kept = tree.read("XP\\OUT\\00000002.MO0")
                if "outgoing sent " + OUT in conclusion:
                    self.assertIsNone(kept)
                else:
                    self.assertEqual(kept, (session.FIXTURES / "OUTMAIL.BIN").read_bytes())
                self.assertFalse(tree.exists("XP\\ZMTEMP.PAR"), "the mailer deletes its lists")
                if case.control_file:
                    self.assertFalse(tree.exists("XP\\HYDTAIL.TXT"), "HydraCom must not run")
                if case.line_used:
                    used = session.text_lines(tree.read("XP\\HYDLINE.TXT") or b"")
                    self.assertEqual(used[:1], [case.line_used], "what HydraCom used")
                log = session.text_lines(tree.read("XP\\LOG\\QUORVIX.LOG") or b"")
                for entry in case.logged:
                    self.assertTrue(any(line.endswith(" " + entry) for line in log), (entry, log))
                if case.name == "carrier lost in batch #1":
                    # What came in waits in HYDTEMP for the next session.
                    self.assertEqual(tree.listing("XP\\HYDTEMP"),
                                     {"00000001.PKT": (session.FIXTURES / "PKT1.BIN").read_bytes()})

    def test_mail_broken_off_in_batch2_reaches_the_boss_next_session(self):
        # CrossPoint deletes all three files after a batch #2 whose link broke
        # during the second; the bridge held the two that did not go out, and
        # the next session (an empty poll) delivers them, once each.
        outgoing = {"C:\\XP\\OUT\\00000002.MO0": "OUTMAIL.BIN", "C:\\XP\\OUT\\00000004.PKT": "PKT2.BIN",
                    "C:\\XP\\OUT\\NEWS.ZIP": "NOTES.BIN"}
        first = Case("three files, the link breaks in batch #2", EMPTY_POLL + [
            "send " + path for path in outgoing], ["@2:drop 2", "2:send"], [])
        tree = lay_out(self.form, first, "HydraCom 1.00")
        self.addCleanup(shutil.rmtree, tree.root, True)
        for path, fixture in outgoing.items():
            tree.copy_fixture(path[3:], fixture)
        code, console = run_mailer(self.form, tree)
        self.assertEqual(code, 0, console)
        conclusion = session.text_lines(tree.read("XP\\RESULT.TXT") or b"")
        for path in outgoing:
            self.assertIn("outgoing sent " + path, conclusion)
            self.assertIsNone(tree.read(path[3:]), "CrossPoint deletes what it counts as sent")
        self.assertEqual(tree.listing("XP\\QVX~HOLD\\1"), {
            "00000004.PKT": (session.FIXTURES / "PKT2.BIN").read_bytes(),
            "NEWS.ZIP": (session.FIXTURES / "NOTES.BIN").read_bytes()})
        consoles = [console]

        tree.write("XP\\SESSION.TXT", EMPTY_POLL)
        code, console = run_mailer(self.form, tree)
        self.assertEqual(code, 0, console)
        consoles.append(console)
        self.assertIsNone(tree.listing("XP\\QVX~HOLD"), "the hold is gone")
        # What the remote got over both sessions: each file once.
        sent = [line.split()[1].split("\\")[-1] for c in consoles for line in c.splitlines()
                if line.startswith("Sent ")]
        self.assertEqual(sorted(sent), ["00000002.MO0", "00000004.PKT", "NEWS.ZIP"], consoles)

    def test_the_remote_waits_for_batch_2_only_so_long(self):
        # Within its patience the session runs as ever; past it the remote has
        # hung up when batch #2's HydraCom starts: CrossPoint deletes its mail
        # after the failed receive pass, and the hold keeps it for the next.
        cases = [
            Case("within the remote's patience", SESSION + ["patience 30"], ["send"], done(SEND, RECEIVE)),
            Case("past the remote's patience", SESSION + ["patience 1", "work 3"], ["send"], [
                "connect 1", SEND, "sent 0000FFFE.REQ", "send pass ended: 0", RECEIVE, "receive pass ended: 1",
                "receive error", "outgoing sent " + OUT, "request sent 0000FFFE.REQ",
                "requested FILES not received", "session done"]),
        ]
        trees = [lay_out(self.form, case, "HydraCom 1.00") for case in cases]
        for tree in trees:
            self.addCleanup(shutil.rmtree, tree.root, True)
        results = run_all([lambda t=tree: run_mailer(self.form, t) for tree in trees])
        held = [{}, {"00000002.MO0": (session.FIXTURES / "OUTMAIL.BIN").read_bytes()}]
        for case, tree, (code, console), hold in zip(cases, trees, results, held):
            with self.subTest(case=case.name):
                self.assertEqual(session.text_lines(tree.read("XP\\RESULT.TXT") or b""), case.conclusion, console)
                self.assertEqual(code, 0, console)
                # A held file keeps its name in a place of its own in the hold.
                self.assertEqual(tree.listing("XP\\QVX~HOLD\\1") or {}, hold)
                clock = [line.split() for line in session.text_lines(tree.read("XP\\HYDCLOCK.TXT") or b"")]
                self.assertEqual([line[:-1] for line in clock], [
                    ["mailer", "send", "start"], ["hydracom", "start"], ["hydracom", "end"], ["mailer", "send", "end"],
                    ["mailer", "receive", "start"], ["hydracom", "start"], ["hydracom", "end"],
                    ["mailer", "receive", "end"]], console)


def demonstrate(form, name, dialect="HydraCom 1.00"):
    """Runs the case Name as a demonstration and shows what happened: the
    mailer's settings, what CrossPoint concludes, the activity log and
    where the files are."""
    case = next(c for c in CASES if c.name == name)
    tree = lay_out(form, case, dialect)
    try:
        code, _ = run_mailer(form, tree)
        for title, path in (("The mailer's settings (SESSION.TXT)", "XP\\SESSION.TXT"),
                            ("What the HydraCom stand-in does (HYDSCEN.TXT)", "XP\\HYDSCEN.TXT"),
                            ("HydraCom's command lines", "XP\\HYDTAIL.TXT"),
                            (f"What CrossPoint concludes (mailer exit code {code})", "XP\\RESULT.TXT"),
                            ("The activity log", "XP\\LOG\\QUORVIX.LOG")):
            print(f"\n== {title}")
            for line in (tree.read(path) or b"(missing)\r\n").decode("cp437").split("\r\n"):
                if line:
                    print("   " + line)
        for directory in ("XP\\OUT", "XP\\MAIL", "XP\\FILES", "XP\\HYDTEMP"):
            listing = tree.listing(directory)
            shown = "(no such directory)" if listing is None else ", ".join(sorted(listing)) or "(empty)"
            print(f"\n== {directory}: {shown}")
    finally:
        shutil.rmtree(tree.root, True)


if __name__ == "__main__":
    # python3 tests/lib/mailer_cases.py [host|dos] [CASE NAME] [older]: one
    # session as a demonstration (QUORVIX_BUILD names the build), with
    # HydraCom 1.00's letters or the older ones.
    import sys

    demonstrate(sys.argv[1] if len(sys.argv) > 1 else "dos",
                sys.argv[2] if len(sys.argv) > 2 else "a whole session",
                "older letters" if sys.argv[3:] == ["older"] else "HydraCom 1.00")

"""End-to-end cases: received programs never replace programs where programs
run from, however the list spells the directory. Beside CrossPoint's
directory (bridge_cases.TrustCases) these are the root of a drive, HydraCom's
directory and the directories on PATH: there a received program whose name
is taken, and a received CONFIG.SYS or AUTOEXEC.BAT, stays in HYDTEMP, and
zmtemp.log says so; other files are placed as anywhere else."""

import re

import session
from bridge_cases import LOG, Base, simple_tree
from parallel import run_all
from session import T, batch1, batch2

REMOTE = b"what the remote sent"
# What the user has there, and what a remote sends under the same names.
PROGRAMS = ["COMMAND.COM", "FORMAT.EXE", "START.BAT", "HIMEM.SYS", "TOOLS.OVR"]
STARTUP = ["CONFIG.SYS", "AUTOEXEC.BAT"]


class ProtectionCases(Base):
    # (name, download directory as the list writes it, the directory on
    # drive C: it is, environment); the directory holds PROGRAMS.
    PROGRAM_DIRECTORIES = [
        ("the root", "C:\\", "", {}),
        ("the root, with a slash", "\\xp\\../", "", {}),
        ("HydraCom's directory", "C:\\HYD\\", "HYD", {"QUORVIX": "C:\\HYD"}),
        ("a PATH directory", "C:\\DOS\\", "DOS", {"PATH": "C:\\UTIL;C:\\DOS"}),
        ("a PATH directory with slashes", "\\dos/", "DOS", {"PATH": "C:\\UTIL;c:/dos/"}),
    ]
    # DOS cuts names to 8.3 and folds national letters; the host does neither.
    DOS_DIRECTORIES = [
        ("a PATH directory, cut to 8.3", "C:\\UTILITIES\\", "UTILITIE", {"PATH": "C:\\UTILITIE"}),
    ]
    # Only FreeDOS has national letters in names on its disks (DOSBox's host
    # directories take none).
    FREEDOS_DIRECTORIES = [
        ("a PATH directory in other letters", "c:\\toolsä\\", "TOOLSÄ", {"PATH": "C:\\TOOLSÄ"}),
    ]

    def run_session(self, tree, env):
        return self.run_batches(tree, [batch1(), batch2()], env=env)

    def test_programs_are_not_replaced_where_programs_run_from(self):
        cases = []
        directories = self.PROGRAM_DIRECTORIES + (self.DOS_DIRECTORIES if self.form == "dos" else [])
        if session.system(self.form) == "freedos":
            directories += self.FREEDOS_DIRECTORIES
        for name, writing, directory, env in directories:
            tree = simple_tree(self, standin=not env.get("QUORVIX"))
            if env.get("QUORVIX"):
                session.install_standin(self.form, tree, "HYD")
            prefix = directory + "\\" if directory else ""
            for program in PROGRAMS:
                tree.write(prefix + program, b"the user's " + program.encode())
            tree.write("XP\\REMOTE.BIN", REMOTE)
            tree.write("XP\\BATCH2.LST", [writing])
            received = PROGRAMS + STARTUP + ["NEW.EXE", "README.TXT"]
            tree.write("XP\\HYDSCEN.TXT", ["2:recv REMOTE.BIN " + n for n in received])
            cases.append((name, tree, prefix, env, tree.snapshot()))
        results = run_all([lambda t=tree, e=env: self.run_session(t, e) for _, tree, _, env, _ in cases])
        for (name, tree, prefix, _, before), result in zip(cases, results):
            with self.subTest(name):
                self.assertExitCodes(result, [0, 0])
                after = tree.snapshot()
                for program in PROGRAMS:
                    key = (prefix + program).upper()
                    self.assertEqual(after.get(key), before[key], f"{program} replaced")
                    self.assertNotIn(key[:-1] + "1", after, f"{program} pushed aside")
                for startup in STARTUP:
                    self.assertNotIn((prefix + startup).upper(), after, f"a received {startup} landed")
                # A new program and any other file land as anywhere else.
                self.assertEqual(tree.read(prefix + "NEW.EXE"), REMOTE)
                self.assertEqual(tree.read(prefix + "README.TXT"), REMOTE)
                kept = PROGRAMS + STARTUP
                self.assertEqual(sorted(tree.listing("XP\\HYDTEMP")), sorted(kept))
                messages = session.log_messages(tree.read(LOG))
                zmtemp = session.text_lines(tree.read("XP\\ZMTEMP.LOG"))
                for program in kept:
                    self.assertIn(f"Left in HYDTEMP: {program}", messages)
                    self.assertTrue([line for line in zmtemp if re.match(session.pattern(
                        f"E {T}  HYDTEMP\\{program}, 20 bytes, 1 s, 0 cps"), line)], f"{program}:\n{zmtemp}")
                self.assertEqual(len([line for line in zmtemp if line.startswith("Z ")]), 2, zmtemp)

    # HydraCom reads these beside itself before its command line; a
    # HYDRACOM.CTL (or a task's HYDRACnn.CTL) makes it ignore that line.
    CONTROL_FILES = ["HYDRACOM.CTL", "HYDRACOM.CFG", "HYDRAC01.CTL"]

    def test_no_remote_sets_hydracoms_mode(self):
        cases = [
            # (name, the list's download line, HydraCom's directory, environment)
            ("CrossPoint's directory, no download line", [], "XP", {}),
            ("CrossPoint's directory as .\\", [".\\"], "XP", {}),
            ("HydraCom's directory, found through QUORVIX", ["C:\\HYD\\"], "HYD", {"QUORVIX": "C:\\HYD"}),
        ]
        prepared = []
        for name, download, place, env in cases:
            tree = simple_tree(self, standin=place == "XP")
            if place != "XP":
                session.install_standin(self.form, tree, place)
            tree.mkdir("XP\\MAIL")
            tree.write("XP\\REMOTE.BIN", REMOTE)
            tree.write("XP\\BATCH2.LST", download + ["-fm:C:\\XP\\MAIL\\"])
            tree.write("XP\\HYDSCEN.TXT",
                       ["2:recv REMOTE.BIN " + n for n in self.CONTROL_FILES + ["README.TXT"]])
            prepared.append((name, tree, place, env))
        # The next session's batch #1 shows whether HydraCom's mode was set.
        results = run_all([lambda t=tree, e=env: self.run_batches(t, [batch1(), batch2(), batch1()], env=e)
                           for _, tree, _, env in prepared])
        for (name, tree, place, _), result in zip(prepared, results):
            with self.subTest(name):
                self.assertExitCodes(result, [0, 0, 0])
                for control in self.CONTROL_FILES:
                    self.assertFalse(tree.exists(place + "\\" + control), f"{control} beside HydraCom")
                    self.assertEqual(tree.read("XP\\HYDTEMP\\" + control), REMOTE)
                self.assertEqual(tree.read(place + "\\README.TXT"), REMOTE)
                messages = session.log_messages(tree.read(LOG))
                for control in self.CONTROL_FILES:
                    self.assertIn(f"Left in HYDTEMP: {control} (HydraCom reads it at its start)", messages)

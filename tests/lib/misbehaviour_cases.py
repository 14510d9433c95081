"""End-to-end cases of a HydraCom that misbehaves towards the bridge that
started it (the stand-in's commands of tools/hydracom_standin/standin_misbehave.h),
shared by the host and DOS forms: it ends with interrupt vectors pointing into
its own freed memory, leaves the bridge in another drive or directory, or
makes the swap file read-only or hidden. The bridge must come back and finish
the session as if nothing had happened."""

import session
from bridge_cases import LOG, Base, simple_tree
from session import T, batch1, batch2, tail

SWAP_FILE = "XP\\QVX~SWAP.$$$"
VECTORS_SET_BACK = "Interrupt vectors set back after HydraCom: 1Ch 21h 60h"


def session_tree(case, scenario):
    tree = simple_tree(case)
    tree.mkdir("XP\\FILES")
    tree.mkdir("XP\\OTHER")
    tree.write("XP\\BATCH2.LST", ["C:\\XP\\FILES\\"])
    # Batch #2 sends the list's file, so that nothing waits in the hold.
    tree.write("XP\\HYDSCEN.TXT", ["2:send"] + scenario)
    return tree


class MisbehaviourCases(Base):
    # Where the bridge must take HydraCom's memory back: from a swap file,
    # and (DOS only) from extended memory.
    XMS = (False,)

    def assertSession(self, tree, results, extra=()):
        """The session of session_tree with NEWS.TXT received in batch #1 and
        README.TXT in batch #2 ran through; Extra are the log entries before
        each "Errorlevel"."""
        self.assertExitCodes(results, [0, 0])
        self.assertEqual(tree.read("XP\\FILES\\NEWS.TXT"), tree.read("XP\\NEWS.TXT"))
        self.assertEqual(tree.read("XP\\FILES\\README.TXT"), tree.read("XP\\NEWS.TXT"))
        self.assertLines(tree.read("XP\\ZMTEMP.LOG"), [
            f"z {T}  C:\\XP\\NEWS.TXT, 111 bytes, 1 s, 0 cps",
            f"Z {T}  C:\\XP\\FILES\\README.TXT, 111 bytes, 1 s, 0 cps",
            f"Z {T}  C:\\XP\\FILES\\NEWS.TXT, 111 bytes, 1 s, 0 cps"], "zmtemp.log")
        expected = []
        for batch, messages in ((1, session.batch_messages(1, tail(send=""))),
                                (2, session.batch_messages(2, tail()))):
            at = messages.index("Errorlevel: 0")
            expected += messages[:at] + list(extra) + messages[at:]
        self.assertLog(tree, expected)
        self.assertGone(tree, SWAP_FILE, "XP\\HYDTEMP", "XP\\QVX~TEMP.LOG")

    def test_vectors_left_pointing_into_freed_memory(self):
        # HydraCom ends with INT 21h, INT 1Ch and INT 60h still on its own
        # handlers: they are set back before the bridge's memory comes back
        # over them (INT 60h, which nothing calls meanwhile, once it is back).
        for xms in self.XMS:
            with self.subTest(xms=xms):
                tree = session_tree(self, ["1:recv NEWS.TXT NEWS.TXT", "2:recv NEWS.TXT README.TXT", "vectors"])
                results = self.run_batches(tree, [batch1(), batch2()], xms=xms, timeout=60)
                self.assertSession(tree, results, [VECTORS_SET_BACK] if self.form == "dos" else [])

    def test_hydracom_changes_drive_and_directory(self):
        # The bridge carries on in its own drive and directory: it finds
        # HydraCom's result log there, and the mailer finds zmtemp.log.
        other = self.tree()
        other.mkdir("IN")
        for scenario in (["cd C:\\XP\\OTHER"], ["cd D:\\IN"], ["cd ..", "cd \\"]):
            with self.subTest(scenario=scenario):
                tree = session_tree(self, ["1:recv NEWS.TXT NEWS.TXT", "2:recv NEWS.TXT README.TXT"] + scenario)
                results = self.run_batches(tree, [batch1(), batch2()], drives={"D": other.root})
                self.assertSession(tree, results)

    def test_swap_file_read_only_or_hidden(self):
        # Made read-only or hidden by HydraCom while it runs, or left so by an
        # earlier run: the swap file is replaced and removed all the same.
        for attributes in ("1", "2", "7"):
            with self.subTest(attributes=attributes):
                tree = session_tree(self, ["1:recv NEWS.TXT NEWS.TXT", "2:recv NEWS.TXT README.TXT",
                                           "attrib QVX~SWAP.$$$ " + attributes])
                results = self.run_batches(tree, [batch1(), batch2()])
                self.assertSession(tree, results)

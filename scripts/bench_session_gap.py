"""Our share of the gap between the two Hydra batches of one call, on the DOS
build under DOSBox (at a fixed cycle count) and FreeDOS
(scripts/bench_session_gap.sh, which builds first, describes the figures).
Each figure is compared with the baseline in
scripts/baselines/bench_session_gap.json, and one that got worse is named;
the run then ends with 1.
"""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "lib"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import baseline  # noqa: E402
import dos_engine  # noqa: E402
import dosbox  # noqa: E402
import freedos  # noqa: E402
import mailer_cases  # noqa: E402
import session  # noqa: E402

ENGINES = os.environ.get("ENGINES", "dosbox freedos").split()
COUNTS = [int(n) for n in os.environ.get("COUNTS", "0 100 500").split()]
SWAPS = (("disk", False), ("XMS", True))
HELD = 20
# A 386DX-33 (see the shell script); the normal core keeps the count fixed.
CYCLES = 8000
DOSBOX_SETTINGS = ['config -set "cpu core=normal"', f'config -set "cpu cycles=fixed {CYCLES}"']
REMOTE_WAITS = 50.0  # seconds a remote waits for batch 2 (ifcico: 51)
OUR_SHARE = 2.0      # what our two shares together may take with 500 files
PAYLOAD = bytes(range(64))
OUT = "C:\\XP\\OUT\\00000002.MO0"
SESSION = ["baud 38400", "port 3F8,4", "request 0000FFFE.REQ", "files C:\\XP\\FILES\\", "mail C:\\XP\\MAIL\\"]


class CannotMeasure(Exception):
    pass


def held_names():
    return [f"HELD{i:04d}.ZIP" for i in range(HELD)]


def files_under(tree, directory):
    top = tree.path(directory)
    return [p for p in top.rglob("*") if p.is_file()] if top.is_dir() else []


def tree_with_a_hold():
    """A CrossPoint tree whose hold holds HELD outgoing files: a session on the
    host build whose batch #2 broke off before its first file."""
    tree = session.lay_out("host")
    shutil.copyfile(mailer_cases.mailer_program("host"), tree.path("XP\\MAILSTAN.EXE"))
    os.chmod(tree.path("XP\\MAILSTAN.EXE"), 0o755)
    for directory in ("XP\\OUT", "XP\\MAIL", "XP\\FILES", "XP\\LOG", "XP\\FIXT"):
        tree.mkdir(directory)
    for name in held_names():
        tree.write("XP\\OUT\\" + name, PAYLOAD)
    tree.write("XP\\0000FFFE.REQ", ["FILES"])
    tree.write("XP\\FIXT\\DATA.BIN", PAYLOAD)
    tree.write("XP\\SESSION.TXT", SESSION + ["send C:\\XP\\OUT\\" + name for name in held_names()])
    tree.write("XP\\HYDSCEN.TXT", ["1:send", "2:drop 1", "2:send"])
    code, console = mailer_cases.run_mailer("host", tree)
    held = len([p for p in files_under(tree, "XP\\QVX~HOLD") if p.name.upper().endswith(".ZIP")])
    if code != 0 or held != HELD:
        raise CannotMeasure(f"the hold holds {held} of {HELD} files after the first session:\n{console}")
    for name in ("RESULT.TXT", "HYDTAIL.TXT", "HYDLINE.TXT", "HYDCLOCK.TXT", "SESSION.TXT", "HYDSCEN.TXT"):
        tree.path("XP\\" + name).unlink(missing_ok=True)
    return tree


def received_names(count):
    return [f"{i:08X}.PKT" if i % 2 == 0 else f"F{i:07d}.ZIP" for i in range(count)]


def measure(held, engine, count, xms):
    """{figure: seconds} of one session with Count files received in batch #1."""
    tree = session.Tree(tempfile.mkdtemp(prefix="quorvix-gap-"))
    try:
        shutil.copytree(held.root, tree.root, dirs_exist_ok=True)
        bridge, hydracom = session.programs("dos")
        for program, name in ((bridge, "QUORVIX.EXE"), (hydracom, "HYDRACOM.EXE"),
                              (mailer_cases.mailer_program("dos"), "MAILSTAN.EXE")):
            shutil.copyfile(program, tree.path("XP\\" + name))
        tree.write(OUT[3:], PAYLOAD * 4)
        tree.write("XP\\SESSION.TXT", SESSION + ["send " + OUT, "clock"])
        tree.write("XP\\HYDSCEN.TXT", ["1:send"] + [f"1:recv FIXT\\DATA.BIN {name}" for name in
                                                    received_names(count)] + ["2:send"])
        os.environ[dosbox.ENGINE_VARIABLE] = engine
        lines = ["cd \\XP", "C:\\XP\\MAILSTAN.EXE SESSION.TXT RESULT.TXT > C:\\_OUT.TXT", "cd \\"]
        run = dos_engine.run(tree.root, lines, timeout=3600, xms=xms,
                             extra_mounts=DOSBOX_SETTINGS if engine == "dosbox" else None)
        console = (tree.read("_OUT.TXT") or b"").decode("cp437")
        conclusion = session.text_lines(tree.read("XP\\RESULT.TXT") or b"")
        placed = len(tree.listing("XP\\MAIL") or {}) + len(tree.listing("XP\\FILES") or {})
        left = [p for p in files_under(tree, "XP\\QVX~HOLD") if p.name.upper().endswith(".ZIP")]
        what = f"{engine}, {count} files, swap to {'XMS' if xms else 'disk'}"
        if run.errorlevel != 0 or conclusion[-1:] != ["session done"]:
            raise CannotMeasure(f"{what}: the session failed ({run.errorlevel}): {conclusion}\n{console[-2000:]}")
        if placed != count or left:
            raise CannotMeasure(f"{what}: {placed} of {count} received files placed, {len(left)} held files left")
        clock = {}
        for line in session.text_lines(tree.read("XP\\HYDCLOCK.TXT") or b""):
            words = line.split()
            clock.setdefault(" ".join(words[:-1]), []).append(int(words[-1]))

        def at(event, n=0):
            times = clock.get(event, [])
            if len(times) <= n:
                raise CannotMeasure(f"{what}: no '{event}' #{n + 1} in HYDCLOCK.TXT: {clock}")
            return times[n]

        def seconds(start, end):
            return ((end - start) % 8640000) / 100

        hydracom_end, hydracom_start = at("hydracom end", 0), at("hydracom start", 1)
        return {
            "batch #1 after HydraCom": seconds(hydracom_end, at("mailer send end")),
            "batch #2 before HydraCom": seconds(at("mailer receive start"), hydracom_start),
            "whole gap": seconds(hydracom_end, hydracom_start),
        }
    finally:
        shutil.rmtree(tree.root, ignore_errors=True)


def report(held, engine):
    print(f"\n{engine}" + (f" at a fixed {CYCLES} cycles (a 386DX-33)" if engine == "dosbox" else ", QEMU at full speed"))
    print(f"  {'files':>5}  {'swap':>4}  {'batch #1 after':>14}  {'batch #2 before':>15}  {'our share':>9}  "
          f"{'whole gap':>9}  of the remote's {REMOTE_WAITS:.0f} s")
    figures = {}
    kept = baseline.load("bench_session_gap").get(engine, {})
    for count in COUNTS:
        for swap, xms in SWAPS:
            times = measure(held, engine, count, xms)
            ours = times["batch #1 after HydraCom"] + times["batch #2 before HydraCom"]
            share = ours / REMOTE_WAITS * 100
            verdict = ""
            if count == 500:
                verdict = "within 2 s" if ours <= OUR_SHARE else "ABOVE 2 s"
            print(f"  {count:5}  {swap:>4}  {times['batch #1 after HydraCom']:12.2f} s  "
                  f"{times['batch #2 before HydraCom']:13.2f} s  {ours:7.2f} s  {times['whole gap']:7.2f} s  "
                  f"{share:5.1f} %  {verdict}")
            for name, value in list(times.items()) + [("our share", ours)]:
                # The DOS clock ticks every 55 ms, and the load of the machine
                # varies: a third more, or a quarter of a second, before it counts.
                figure = f"{count} files, {swap}: {name}"
                slack = max(0.33, 0.25 / max(kept.get(figure, 0), 0.01))
                figures[figure] = (round(value, 2), "s", slack)
    return figures


def main():
    worse = []
    held = None
    try:
        held = tree_with_a_hold()
        for engine in ENGINES:
            if engine == "freedos" and freedos.missing_reason():
                print(f"\nfreedos skipped: {freedos.missing_reason()}")
                continue
            worse += baseline.compare("bench_session_gap", engine, report(held, engine))
    except (CannotMeasure, subprocess.TimeoutExpired) as problem:
        sys.exit(f"cannot measure: {problem}")
    finally:
        if held is not None:
            shutil.rmtree(held.root, ignore_errors=True)
    return 1 if worse else 0


if __name__ == "__main__":
    sys.exit(main())

"""What batch #2 costs per received file, as the number of received files
grows (scripts/bench_session_work.sh, which builds first, describes the
figures): callgrind instructions on the host build, DOSBox wall time on the
DOS build; and a large session on DOSBox and FreeDOS against the goal for
batch #2's own work after HydraCom. Each figure per file is compared with the baseline in
scripts/baselines/bench_session_work.json (for the numbers of files measured
there), and one that got worse is named; the run then ends with 1.
"""

import concurrent.futures
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "lib"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import baseline  # noqa: E402
import dosbox  # noqa: E402
import hostrun  # noqa: E402
import session  # noqa: E402

# DOSBox is what the DOS figures are measured on (session.Mailer asks the engine choice).
os.environ["QUORVIX_DOS_ENGINE"] = "dosbox"

HOST_COUNTS = [int(n) for n in os.environ.get("HOST_COUNTS", "10 100 1000 5000").split()]
DOS_COUNTS = [int(n) for n in os.environ.get("DOS_COUNTS", "1000 2000").split()]
DOS_REPEATS = 3
DAYS = ("MO", "TU", "WE", "TH", "FR", "SA", "SU")
PAYLOAD = bytes(range(64))
INBOUND = ["C:\\XP\\FILES\\", "-fm:C:\\XP\\MAIL\\"]


class CannotMeasure(Exception):
    pass


def received_names(count):
    """Count distinct 8.3 names: packets, bundles and other files in turn."""
    names = []
    for i in range(count):
        if i % 3 == 0:
            names.append(f"{i:08X}.PKT")
        elif i % 3 == 1:
            names.append(f"{i:08X}.{DAYS[i % 7]}{i % 10}")
        else:
            names.append(f"F{i:07d}.ZIP")
    return names


def session_tree(form, count):
    """A CrossPoint tree after batch #1, ready for batch #2 with Count files."""
    tree = session.lay_out(form)
    for directory in ("XP\\LOG", "XP\\MAIL", "XP\\FILES"):
        tree.mkdir(directory)
    tree.write("XP\\FIXT\\DATA.BIN", PAYLOAD)
    tree.write("XP\\BATCH1.LST", ["; nothing to send"])
    tree.write("XP\\BATCH2.LST", INBOUND)
    tree.write("XP\\HYDSCEN.TXT",
               ["2:send"] + [f"2:recv FIXT\\DATA.BIN {name}" for name in received_names(count)])
    first = session.Mailer(form).run(tree, [session.batch1()], timeout=300)[0]
    if first.exit_code != 0:
        raise CannotMeasure(f"{form} batch #1 ended with {first.exit_code}:\n{first.console}")
    return tree


def check_placed(tree, count, what):
    """Every received file must have reached an inbound directory."""
    placed = len(tree.listing("XP\\MAIL") or {}) + len(tree.listing("XP\\FILES") or {})
    if placed != count:
        raise CannotMeasure(f"{what}: {placed} of {count} received files reached the inbound "
                            f"directories")


# ---- Host build: instructions ---------------------------------------------------

def callgrind_totals(directory):
    """{program name: total Ir} of the callgrind files in Directory."""
    totals = {}
    for out in directory.glob("callgrind.*"):
        text = out.read_text(errors="replace")
        command = re.search(r"^cmd: *(\S+)", text, re.M)
        total = re.search(r"^(?:summary|totals): *(\d+)", text, re.M)
        if command is None or total is None:
            raise CannotMeasure(f"unreadable callgrind output {out.name}")
        name = pathlib.PurePath(command.group(1)).name.upper()
        totals[name] = totals.get(name, 0) + int(total.group(1))
    return totals


def host_instructions(count):
    """(bridge Ir, stand-in Ir) of batch #2 with Count received files."""
    tree = session_tree("host", count)
    work = pathlib.Path(tempfile.mkdtemp(prefix="callgrind-"))
    try:
        program = tree.path("XP\\QUORVIX.EXE")
        command = ["valgrind", "--tool=callgrind", "--trace-children=yes",
                   f"--callgrind-out-file={work}/callgrind.%p", str(program)] + session.batch2()
        proc = subprocess.run(command, cwd=tree.path("XP"), env=hostrun.environment(tree.root),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=3600)
        if proc.returncode != 0:
            raise CannotMeasure(f"host batch #2 with {count} files ended with {proc.returncode}:\n"
                                + proc.stderr.decode(errors="replace")[-2000:])
        check_placed(tree, count, f"host batch #2 with {count} files")
        totals = callgrind_totals(work)
        if "QUORVIX.EXE" not in totals or "HYDRACOM.EXE" not in totals:
            raise CannotMeasure(f"callgrind measured {sorted(totals)}, not the bridge and HydraCom")
        return totals["QUORVIX.EXE"], totals["HYDRACOM.EXE"]
    finally:
        shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(tree.root, ignore_errors=True)


def report_host():
    counts = [0] + HOST_COUNTS
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        results = dict(zip(counts, pool.map(host_instructions, counts)))
    bridge0, standin0 = results[0]
    print("Host build, batch #2: instructions (callgrind Ir) per received file")
    print(f"  without received files: bridge {bridge0:,} Ir, HydraCom stand-in {standin0:,} Ir")
    print(f"  {'files':>6}  {'bridge Ir/file':>15}  {'stand-in Ir/file':>17}")
    figures = {}
    for count in HOST_COUNTS:
        bridge, standin = results[count]
        print(f"  {count:6}  {(bridge - bridge0) / count:15,.0f}  {(standin - standin0) / count:17,.0f}")
        # Instruction counts hardly vary: a few per cent more is a change of the code.
        figures[f"bridge, {count} files"] = (round((bridge - bridge0) / count), "Ir/file", 0.03)
    return figures


# ---- DOS build: DOSBox wall time -------------------------------------------------

def timed(run):
    start = time.monotonic()
    result = run()
    return time.monotonic() - start, result


def in_a_copy(tree, measure):
    """Measure(copy) in a fresh copy of Tree, which goes afterwards."""
    copy = session.Tree(tempfile.mkdtemp(prefix="quorvix-"))
    try:
        shutil.copytree(tree.root, copy.root, dirs_exist_ok=True)
        return measure(copy)
    finally:
        shutil.rmtree(copy.root, ignore_errors=True)


def batch2_seconds(copy, count):
    seconds, results = timed(lambda: session.Mailer("dos").run(copy, [session.batch2()], timeout=3600))
    if results[0].exit_code != 0:
        raise CannotMeasure(f"DOSBox batch #2 with {count} files ended with "
                            f"{results[0].exit_code}:\n{results[0].console[-2000:]}")
    check_placed(copy, count, f"DOSBox batch #2 with {count} files")
    return seconds


def standin_seconds(copy, count):
    lines = ["cd \\XP", f"HYDRACOM.EXE {session.tail()} > NUL", "cd \\"]
    seconds, run = timed(lambda: dosbox.run(copy.root, lines, timeout=3600))
    received = len(copy.listing("XP\\HYDTEMP") or {})
    if run.errorlevel is None or received != count:
        raise CannotMeasure(f"the stand-in alone in DOSBox received {received} of {count} files")
    return seconds


def dos_seconds(count):
    """(batch #2 seconds, stand-in seconds) of DOSBox runs with Count files,
    each the shortest of DOS_REPEATS runs in fresh copies of one tree."""
    tree = session_tree("dos", count)
    try:
        runs = [(in_a_copy(tree, lambda copy: batch2_seconds(copy, count)),
                 in_a_copy(tree, lambda copy: standin_seconds(copy, count))) for _ in range(DOS_REPEATS)]
        return tuple(min(times) for times in zip(*runs))
    finally:
        shutil.rmtree(tree.root, ignore_errors=True)


def report_dos():
    # One run at a time, so that the runs do not compete for the processor.
    results = {count: dos_seconds(count) for count in [0] + DOS_COUNTS}
    batch0, standin0 = results[0]
    print("DOS build in DOSBox, batch #2: wall time per received file")
    print(f"  without received files: batch #2 {batch0:.2f} s, stand-in alone {standin0:.2f} s")
    print(f"  {'files':>6}  {'batch #2 ms/file':>16}  {'stand-in ms/file':>16}  {'bridge ms/file':>14}")
    figures = {}
    for count in DOS_COUNTS:
        batch, standin = results[count]
        whole = (batch - batch0) * 1000 / count
        own = (standin - standin0) * 1000 / count
        print(f"  {count:6}  {whole:16.2f}  {own:16.2f}  {whole - own:14.2f}")
        # Wall time varies with the machine's load: a third more before it counts.
        figures[f"batch #2, {count} files"] = (round(whole, 2), "ms/file", 0.33)
    return figures


# ---- A large session on both DOS engines: batch #2's own work after HydraCom -------

SCALE_RECEIVED = int(os.environ.get("SCALE_RECEIVED", "2000"))
SCALE_OUTGOING = int(os.environ.get("SCALE_OUTGOING", "500"))
SCALE_ENGINES = os.environ.get("SCALE_ENGINES", "dosbox freedos").split()
# What batch #2 may take after HydraCom, in seconds.
SCALE_GOALS = {"dosbox": 15, "freedos": 60}
STAMPED = re.compile(r"^\d\d-\d\d-\d\d (\d\d):(\d\d):(\d\d) (.*)$")


def stamped_messages(log):
    """[(seconds of the day, message)] of an activity log."""
    entries = []
    for line in log.decode("latin-1").splitlines():
        match = STAMPED.match(line)
        if match:
            hours, minutes, seconds, message = match.groups()
            entries.append((int(hours) * 3600 + int(minutes) * 60 + int(seconds), message))
    return entries


def scale_seconds(engine):
    """{stage: seconds} of a batch #2 that receives SCALE_RECEIVED files and
    sends SCALE_OUTGOING, on Engine, from the activity log's stamps: from the
    batch's start to HydraCom's (the mailer's files copied into the hold),
    the hold after HydraCom, the placement and the conversion. The link
    drops during the last outgoing file, so that the hold's entry for it
    marks where the hold ends."""
    os.environ["QUORVIX_DOS_ENGINE"] = engine
    tree = session.lay_out("dos")
    try:
        for directory in ("XP\\LOG", "XP\\MAIL", "XP\\FILES", "XP\\OUT"):
            tree.mkdir(directory)
        tree.write("XP\\FIXT\\DATA.BIN", PAYLOAD)
        outgoing = [f"C:\\XP\\OUT\\{i:08X}.PKT" for i in range(SCALE_OUTGOING)]
        for path in outgoing:
            tree.write(path[3:], PAYLOAD)
        tree.write("XP\\BATCH1.LST", outgoing)
        tree.write("XP\\BATCH2.LST", INBOUND)
        # The received files lie ready beside HYDTEMP, and the stand-in takes
        # them in one rename: on FreeDOS receiving them one by one would take
        # far longer than what is measured.
        tree.mkdir("XP\\RECEIVED")
        for name in received_names(SCALE_RECEIVED):
            tree.write("XP\\RECEIVED\\" + name, PAYLOAD)
        tree.write("XP\\HYDSCEN.TXT", [f"2:drop {SCALE_OUTGOING}", "2:send", "2:take RECEIVED"])
        results = session.Mailer("dos").run(tree, [session.batch1(), session.batch2()], timeout=7200)
        if [r.exit_code for r in results] != [0, 1]:
            raise CannotMeasure(f"{engine}: the large session ended with {[r.exit_code for r in results]}")
        check_placed(tree, SCALE_RECEIVED, f"{engine}: the large session")
        entries = stamped_messages(tree.read("XP\\LOG\\QUORVIX.LOG"))
        second = [i for i, (_, m) in enumerate(entries) if m == "Starting mailer session batch #2"][-1]
        batch2 = entries[second - 2:]

        def at(prefix):
            return next(t for t, m in batch2 if m.startswith(prefix))
        held = at("Held for the next session: ")
        times = {
            "before HydraCom": at("Executing: ") - batch2[0][0],
            "hold": held - at("Errorlevel: "),
            "placement": at("Converting log files") - held,
            "conversion": at("Quorvix ") - at("Converting log files"),
        }
        return {stage: seconds % 86400 for stage, seconds in times.items()}
    finally:
        shutil.rmtree(tree.root, ignore_errors=True)
        os.environ["QUORVIX_DOS_ENGINE"] = "dosbox"


def report_scale():
    figures = {}
    for engine in SCALE_ENGINES:
        times = scale_seconds(engine)
        after = times["hold"] + times["placement"] + times["conversion"]
        goal = SCALE_GOALS[engine]
        print(f"{engine}, batch #2 with {SCALE_RECEIVED} received and {SCALE_OUTGOING} outgoing files "
              f"(seconds, to the log's second):")
        print(f"  before HydraCom {times['before HydraCom']}; after it {after} (goal at most {goal}): "
              f"hold {times['hold']}, placement {times['placement']}, conversion {times['conversion']}"
              + ("" if after <= goal else "  -- over the goal"))
        figures[f"{engine}, after HydraCom, {SCALE_RECEIVED}/{SCALE_OUTGOING} files"] = (after, "s", 0.33)
        # The remote waits for batch #2 only about 50 s, and this is part of that wait.
        figures[f"{engine}, before HydraCom, {SCALE_OUTGOING} outgoing files"] = (times["before HydraCom"], "s", 0.33)
    return figures


def main():
    worse = []
    try:
        if HOST_COUNTS:
            worse += baseline.compare("bench_session_work", "host", report_host())
        if DOS_COUNTS:
            worse += baseline.compare("bench_session_work", "dosbox", report_dos())
        if SCALE_ENGINES:
            worse += baseline.compare("bench_session_work", "scale", report_scale())
    except (CannotMeasure, subprocess.TimeoutExpired) as problem:
        sys.exit(f"cannot measure: {problem}")
    return 1 if worse else 0


if __name__ == "__main__":
    sys.exit(main())

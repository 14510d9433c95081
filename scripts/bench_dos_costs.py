"""What the DOS engines of the end-to-end tests charge for the things a test
run is made of (scripts/bench_dos_costs.sh describes the figures).

Each operation is timed as the difference between a run that does it COUNT
times and an empty run on the same engine, the best of REPEATS, so that what
a run costs around its batch (the engine's start, the disks) falls out.
The programs are a few bytes of machine code written here, so that the
figures depend on the engine alone. Each engine's figures are compared with
scripts/baselines/bench_dos_costs.json (what the tests add around a batch,
the empty run, is the one our code decides); one that got worse is named and
the run ends with 1.
"""

import os
import pathlib
import shutil
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "lib"))
sys.path.insert(0, str(ROOT / "scripts"))
import baseline  # noqa: E402
import dos_engine  # noqa: E402

ENGINES = os.environ.get("ENGINES", "dosbox freedos").split()
REPEATS = 3
# Times vary from run to run with the host's load: a figure counts as worse
# beyond half again its baseline.
SLACK = 0.5


def loop(count, body):
    """A .COM that runs the machine code Body Count times and ends:
    mov cx,Count; again: Body; loop again; int 20h. Body keeps CX."""
    back = -(len(body) + 2)
    return (bytes([0xB9]) + count.to_bytes(2, "little") + body +
            bytes([0xE2, back & 0xFF, 0xCD, 0x20]))


# mov [di],ax 65,536 times Rounds times, with DI inside the program's own
# 4 KB page or 12 KB away: mov di,Offset; mov dx,Rounds;
# again: mov cx,0; inner: mov [di],ax; loop inner; dec dx; jnz again; int 20h
def writes(offset, rounds):
    return (bytes([0xBF]) + offset.to_bytes(2, "little") + bytes([0xBA]) + rounds.to_bytes(2, "little") +
            bytes([0xB9, 0, 0, 0x89, 0x05, 0xE2, 0xFC, 0x4A, 0x75, 0xF6, 0xCD, 0x20]))


WRITE_ROUNDS = 64
# How often a run does each of the others.
CALLS = 20000
LINES = 100
STARTS = 40


PROGRAMS = {
    "NOP.COM": bytes([0xCD, 0x20]),
    # mov ah,19h; int 21h: the current drive, the cheapest DOS call
    "CALLS.COM": loop(CALLS, bytes([0xB4, 0x19, 0xCD, 0x21])),
    "NEAR.COM": writes(0x180, WRITE_ROUNDS),
    "FAR.COM": writes(0x3000, WRITE_ROUNDS),
}

# DOSBox does all of them so much faster that it does each batch ten times
# over, to stand out of its run-to-run variation.
TIMES = {"dosbox": 10, "freedos": 1}

# (what, batch lines, times the operation is done)
OPERATIONS = [
    ("batch line (REM)", ["rem x"] * LINES, LINES),
    ("program start (a 2-byte .COM)", ["C:\\NOP.COM"] * STARTS, STARTS),
    ("DOS call (INT 21h AH=19h)", ["C:\\CALLS.COM"], CALLS),
    ("write to a page that holds code", ["C:\\NEAR.COM"], WRITE_ROUNDS * 65536),
    ("write to a page without code", ["C:\\FAR.COM"], WRITE_ROUNDS * 65536),
]


def timed_run(engine, lines):
    os.environ[dos_engine.VARIABLE] = engine
    best = None
    for _ in range(REPEATS):
        drive = pathlib.Path(tempfile.mkdtemp(prefix="quorvix-costs-"))
        try:
            for name, code in PROGRAMS.items():
                (drive / name).write_bytes(code)
            started = time.monotonic()
            result = dos_engine.run(drive, lines, timeout=120)
            seconds = time.monotonic() - started
        finally:
            shutil.rmtree(drive, ignore_errors=True)
        if result.errorlevel is None:
            raise SystemExit(f"{engine}: the run of {lines[0]} did not end")
        best = seconds if best is None else min(best, seconds)
    return best


def unit(seconds):
    if seconds >= 0.001:
        return f"{seconds * 1000:9.1f} ms"
    return f"{seconds * 1e6:9.2f} us"


def main():
    engines = []
    for engine in ENGINES:
        os.environ[dos_engine.VARIABLE] = engine
        reason = dos_engine.missing_reason()
        if reason:
            print(f"{engine}: not measured: {reason}")
        else:
            engines.append(engine)
    if not engines:
        return 1
    timed_run(engines[0], ["rem"])  # the first run of a process makes its boot floppies
    empty = {engine: timed_run(engine, ["rem"]) for engine in engines}
    rows = [("a run that does nothing", {e: empty[e] for e in engines})]
    for what, lines, count in OPERATIONS:
        rows.append((what, {e: max(timed_run(e, lines * TIMES[e]) - empty[e], 0.0) / (count * TIMES[e])
                            for e in engines}))
    ratio = "dosbox" in engines and "freedos" in engines
    print(f"{'':34}" + "".join(f"{engine:>14}" for engine in engines) + ("   FreeDOS/DOSBox" if ratio else ""))
    for what, cells in rows:
        line = f"{what:34}" + "".join(f"{unit(cells[e]):>14}" for e in engines)
        if ratio and cells["dosbox"] > 0 and cells["freedos"] >= cells["dosbox"]:
            line += f"{cells['freedos'] / cells['dosbox']:14.0f} x"
        print(line)
    worse = []
    for engine in engines:
        figures = {what: (round(cells[engine] * 1e6, 2), "us", SLACK) for what, cells in rows}
        worse += baseline.compare("bench_dos_costs", engine, figures)
    return 1 if worse else 0


if __name__ == "__main__":
    sys.exit(main())

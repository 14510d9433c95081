"""Sums a QUORVIX_SLOT_LOG file (tests/lib/core_slots.py): the runs and the
emulator seconds of each test script on each engine, the largest first, and
the totals. The emulators' seconds are what the DOS tests cost a machine:
one emulator keeps one core busy.

    QUORVIX_SLOT_LOG=/tmp/slots.txt ctest --test-dir build -L 'dos|freedos' -j 8
    python3 scripts/emulator_time.py /tmp/slots.txt
"""

import collections
import sys


def main(path):
    runs = collections.Counter()
    seconds = collections.Counter()
    with open(path) as log:
        for line in log:
            engine, script, held = line.split()
            for key in ((engine, script), (engine, "(all)")):
                runs[key] += 1
                seconds[key] += float(held)
    print(f"{'engine':8} {'script':32} {'runs':>5} {'seconds':>8} {'per run':>7}")
    for key, total in sorted(seconds.items(), key=lambda item: (item[0][1] != "(all)", -item[1])):
        engine, script = key
        print(f"{engine:8} {script:32} {runs[key]:5} {total:8.1f} {total / runs[key]:7.2f}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: python3 scripts/emulator_time.py SLOT_LOG")
    main(sys.argv[1])

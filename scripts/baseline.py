"""The figures a benchmark measured last time it was accepted, kept in the
repository (scripts/baselines/NAME.json), and the comparison with them.

A benchmark hands over its figures as {name: (value, unit, slack)}: a
figure is worse when it exceeds the baseline's by more than Slack (a share:
0 for figures that must not grow at all, such as bytes of memory; more for
times, which vary from run to run). Every figure is printed beside its
baseline, and a worse one says so in capitals, so that nobody has to compare
numbers by eye. `--update-baseline` on the benchmark's command line writes
the new figures as the baseline instead (commit it with the change that
explains them).
"""

import json
import pathlib
import sys

DIRECTORY = pathlib.Path(__file__).resolve().parent / "baselines"


def wants_update(argv=None):
    return "--update-baseline" in (sys.argv if argv is None else argv)


def load(name):
    path = DIRECTORY / f"{name}.json"
    return json.loads(path.read_text()) if path.is_file() else {}


def compare(name, section, figures, update=None):
    """Prints Figures ({figure: (value, unit, slack)}) of Section against the
    baseline NAME; returns the names of the figures that got worse. With
    Update (default: --update-baseline given) stores them instead."""
    update = wants_update() if update is None else update
    kept = load(name)
    before = kept.get(section, {})
    worse = []
    print(f"Against the baseline (scripts/baselines/{name}.json, {section}):")
    for figure, (value, unit, slack) in figures.items():
        old = before.get(figure)
        if old is None:
            print(f"  {figure}: {value:g} {unit} (no baseline)")
            continue
        change = value - old
        verdict = "same" if change == 0 else ("better" if change < 0 else "within the margin")
        if change > 0 and change > abs(old) * slack:
            verdict = "WORSE"
            worse.append(figure)
        print(f"  {figure}: {value:g} {unit}, baseline {old:g} {unit} ({change:+g}): {verdict}")
    if update:
        kept[section] = {figure: value for figure, (value, _, _) in figures.items()}
        DIRECTORY.mkdir(exist_ok=True)
        (DIRECTORY / f"{name}.json").write_text(json.dumps(kept, indent=2, sort_keys=True) + "\n")
        print(f"  stored as the new baseline")
        return []  # the new figures are the baseline now
    if worse:
        print(f"  WORSE than the baseline: {', '.join(worse)}")
    return worse

#!/usr/bin/env python3
"""The last line of the test command: how many tests CTest skipped, by
label, and why, so that a run that passed with a leg missing says so.

  skipped_tests.py BUILD_DIR JUNIT_XML

JUNIT_XML is what `ctest --output-junit` wrote for BUILD_DIR. A skipped
test's reason is the line it printed after "skipped: " (tests/lib/dos_engine.py
prints one). Prints, for instance,
  FreeDOS: 17 tests skipped: FreeDOS boot image not found at ... (set QUORVIX_FREEDOS_IMAGE)
or "No test skipped." Ends with 0 either way: a skip is no failure.
"""

import collections
import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

LABEL_NAMES = {"freedos": "FreeDOS", "dos": "DOSBox", "host": "Host", "unit": "Unit"}


def labels(build_dir):
    """{test name: its first label} from CTest's own listing."""
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "-N", "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(listing).get("tests", []):
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS" and prop["value"]:
                found[test["name"]] = prop["value"][0]
    return found


def reason(output):
    for line in (output or "").splitlines():
        if line.startswith("skipped: "):
            return line[len("skipped: "):].strip()
    return "no reason given"


def summary(build_dir, junit):
    label_of = labels(build_dir)
    counts = collections.Counter()
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        if case.get("status") not in ("notrun", "skipped") and case.find("skipped") is None:
            continue
        name = case.get("name")
        label = label_of.get(name, name.split(".")[0])
        counts[(LABEL_NAMES.get(label, label), reason(case.findtext("system-out")))] += 1
    if not counts:
        return ["No test skipped."]
    return [f"{label}: {count} test{'s' if count != 1 else ''} skipped: {why}"
            for (label, why), count in sorted(counts.items())]


def main(argv):
    if len(argv) != 3:
        sys.exit(f"usage: {argv[0]} BUILD_DIR JUNIT_XML")
    print("\n".join(summary(argv[1], argv[2])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

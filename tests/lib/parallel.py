"""Runs the jobs of a test at the same time: every DOS run and every host run
has a directory and a configuration of its own, so they do not disturb each
other. (The emulators keep to one a core themselves: core_slots.py.)"""

import concurrent.futures

import core_slots


def run_all(jobs):
    """Runs the callables Jobs at the same time; their results in order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=core_slots.count()) as pool:
        return list(pool.map(lambda job: job(), jobs))

"""Runs the jobs of a test at the same time: every DOS run and every host run
has a directory and a configuration of its own, so they do not disturb each
other. (The FreeDOS engine keeps to one QEMU a core itself.)"""

import concurrent.futures
import os


def run_all(jobs):
    """Runs the callables Jobs at the same time; their results in order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        return list(pool.map(lambda job: job(), jobs))

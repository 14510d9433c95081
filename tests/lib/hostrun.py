"""Runs the host build's programs the way DOS would start them.

A host directory becomes drive C: (DOSDRIVE_C) and the working directory a
directory inside it, so the program sees DOS paths such as C:\\XP\\XPOINT.CFG.
The environment is built from scratch: only PATH is taken over, so that a
variable of the developer's shell (QUORVIX, say) never leaks into a test.
"""

import contextlib
import os
import resource
import subprocess

from build_paths import build_dir, host_program  # noqa: F401 (tests import them from here too)


class Result:
    def __init__(self, exit_code, stdout, stderr, signal=None):
        self.exit_code = exit_code  # the low byte, as DOS keeps it; None after a signal
        self.stdout = stdout
        self.stderr = stderr
        self.signal = signal

    @property
    def console(self):
        """What the program wrote to its console (code page 437)."""
        return self.stdout.decode("cp437")


def environment(drive_c, extra=None):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DOSDRIVE_C": str(drive_c)}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    env.update(extra or {})
    return env


def run(drive_c, cwd, program, args, env=None, stdin=b"", timeout=60):
    """Runs Program (a host path) with Args, Drive_c as C: and the host
    directory Cwd (inside Drive_c) as the current directory. Env adds
    environment variables. Returns a Result."""
    proc = subprocess.run([str(program)] + list(args), cwd=str(cwd), env=environment(drive_c, env),
                          input=stdin, capture_output=True, timeout=timeout)
    if proc.returncode < 0:
        return Result(None, proc.stdout, proc.stderr, signal=-proc.returncode)
    return Result(proc.returncode & 0xFF, proc.stdout, proc.stderr)


@contextlib.contextmanager
def files_limited_to(size):
    """Programs started meanwhile cannot make a file longer than Size bytes:
    a write beyond it comes up short, as on a full disk (see
    ignoring_oversized_writes)."""
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    resource.setrlimit(resource.RLIMIT_FSIZE, (size, hard))
    try:
        yield
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))


def ignoring_oversized_writes(tree):
    """Puts a wrapper in the place of the bridge that ignores SIGXFSZ, so
    that a write beyond the file size limit comes up short instead of ending
    the process (subprocess resets that signal for the programs it starts).
    HydraCom, started by the bridge, inherits it."""
    program = tree.path("XP\\QUORVIX.EXE")
    program.rename(program.with_name("QUORVIX.BIN"))
    program.write_text('#!/bin/sh\ntrap "" XFSZ\nexec "$(dirname "$0")/QUORVIX.BIN" "$@"\n')
    program.chmod(0o755)

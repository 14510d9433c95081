"""Where the tests find the sources and the build, and the version the
programs show (from the sources, so that nothing here needs a build)."""

import os
import pathlib
import re


def build_dir():
    """The CMake build directory (CTest sets QUORVIX_BUILD; else build/ of the repo)."""
    env = os.environ.get("QUORVIX_BUILD")
    if env:
        return pathlib.Path(env)
    return pathlib.Path(__file__).resolve().parents[2] / "build"


def source_dir():
    """The top directory of the repository (CTest sets QUORVIX_SOURCE)."""
    env = os.environ.get("QUORVIX_SOURCE")
    if env:
        return pathlib.Path(env)
    return pathlib.Path(__file__).resolve().parents[2]


def dos_program(name):
    """Path of a DOS executable of the build, e.g. dos_program("QUORVIX.EXE")."""
    return build_dir() / "dos" / name


def host_program(name):
    """Path of a host executable of the build, e.g. host_program("quorvix")."""
    return build_dir() / "host" / name


def version():
    """(version, release date) as the programs show them: project() and
    QUORVIX_RELEASED of the top CMakeLists.txt, where the build takes them from."""
    text = (source_dir() / "CMakeLists.txt").read_text()
    number = re.search(r"project\(quorvix VERSION ([0-9.]+)", text).group(1)
    released = re.search(r'set\(QUORVIX_RELEASED "([^"]*)"\)', text).group(1)
    return number, released

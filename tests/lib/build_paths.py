"""Where the tests find the build."""

import os
import pathlib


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


"""Builds the package: CMake builds the Pellora2 shared library from this
repository (two folders up, or PELLORA_SOURCE_DIR), and the library goes
into the package beside __init__.py, where pellora.Library finds it.

    python3 -m venv --system-site-packages venv
    venv/bin/pip install --no-build-isolation ./bindings/python

CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (default: every core).
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = Path(__file__).resolve().parent
SOURCE = Path(os.environ.get("PELLORA_SOURCE_DIR") or HERE.parent.parent).resolve()
LIBRARY_FILE = "Pellora2.dll" if sys.platform == "win32" else "libPellora2.so"


def project_version() -> str:
    cmake_lists = SOURCE / "CMakeLists.txt"
    if not cmake_lists.is_file():
        sys.exit("pellora: no CMakeLists.txt in %s; build from a clone of the repository "
                 "or set PELLORA_SOURCE_DIR" % SOURCE)
    match = re.search(r"project\(\s*Pellora2\s+VERSION\s+([0-9.]+)", cmake_lists.read_text())
    if not match:
        sys.exit("pellora: no project version in %s" % cmake_lists)
    return match.group(1)


class BuildWithLibrary(build_py):
    """The Python files, then the shared library built by CMake."""

    def run(self) -> None:
        super().run()
        build = Path(self.get_finalized_command("build").build_temp).resolve() / "pellora-cmake"
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 2)
        self.spawn(["cmake", "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                    "-DPELLORA_BUILD_TESTS=OFF", "-DPELLORA_BUILD_TOOLS=OFF",
                    "-DPELLORA_BUILD_BENCHMARKS=OFF", "-DPELLORA_INSTALL=OFF"])
        self.spawn(["cmake", "--build", str(build), "--target", "Pellora2", "--config", "Release",
                    "--parallel", jobs])
        found = sorted(build.rglob(LIBRARY_FILE))
        if not found:
            sys.exit("pellora: the build made no %s under %s" % (LIBRARY_FILE, build))
        target = Path(self.build_lib) / "pellora" / LIBRARY_FILE
        # The file itself, not the development link to it.
        shutil.copyfile(os.path.realpath(found[0]), target)


class BinaryDistribution(Distribution):
    """The package holds a compiled library: its wheel is for one platform."""

    def has_ext_modules(self) -> bool:
        return True


setup(version=project_version(), cmdclass={"build_py": BuildWithLibrary},
      distclass=BinaryDistribution)

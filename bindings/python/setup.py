"""Builds the package: CMake builds the Pellora2 shared library from this
repository (two folders up, or PELLORA_SOURCE_DIR), and the library goes
into the package beside __init__.py, where pellora.Library finds it. With
Debian's own Python (packages python3-venv, python3-setuptools and
python3-wheel), from the repository, with no package index:

    /usr/bin/python3 -m venv --system-site-packages venv
    venv/bin/pip install --no-build-isolation ./bindings/python

An interpreter without setuptools 61 or later and wheel stops the build
with a message saying so. The release number is the one of project(VERSION)
in CMakeLists.txt, also written into the package as pellora.__version__.
Everything the build makes goes into a temporary folder, removed at the
end, so the source tree is left as it was. CMAKE_BUILD_PARALLEL_LEVEL sets
the build's jobs (default: every core).
"""

import atexit
import os
import re
import shutil
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = Path(os.environ.get("PELLORA_SOURCE_DIR") or HERE.parent.parent).resolve()
LIBRARY_FILE = "Pellora2.dll" if sys.platform == "win32" else "libPellora2.so"

HOW_TO_BUILD = """\
Debian's own Python has what it takes; from the repository:
    apt-get install python3-venv python3-setuptools python3-wheel
    /usr/bin/python3 -m venv --system-site-packages venv
    venv/bin/pip install --no-build-isolation ./bindings/python"""


def missing_build_tools() -> list:
    """What this interpreter lacks of setuptools 61 or later and wheel."""
    missing = []
    try:
        import setuptools
        if int(setuptools.__version__.split(".")[0]) < 61:
            missing.append("setuptools 61 or later (it has %s)" % setuptools.__version__)
    except ImportError:
        missing.append("setuptools")
        setuptools = None
    if setuptools is not None:
        try:
            import setuptools.command.bdist_wheel  # noqa: F401 (setuptools 70.1 and later)
            return missing
        except ImportError:
            pass
    try:
        import wheel  # noqa: F401
    except ImportError:
        missing.append("the wheel module")
    return missing


def stop_unless_buildable() -> None:
    missing = missing_build_tools()
    if missing:
        sys.exit("pellora: %s (Python %s) cannot build this package: it lacks %s.\n%s"
                 % (sys.executable, sys.version.split()[0], " and ".join(missing), HOW_TO_BUILD))


stop_unless_buildable()

from setuptools import setup  # noqa: E402 (after the check that it is there)
from setuptools.command.build_py import build_py  # noqa: E402
from setuptools.dist import Distribution  # noqa: E402


def project_version() -> str:
    cmake_lists = SOURCE / "CMakeLists.txt"
    if not cmake_lists.is_file():
        sys.exit("pellora: no CMakeLists.txt in %s; build from a clone of the repository "
                 "or set PELLORA_SOURCE_DIR" % SOURCE)
    match = re.search(r"project\(\s*Pellora2\s+VERSION\s+([0-9.]+)", cmake_lists.read_text())
    if not match:
        sys.exit("pellora: no project version in %s" % cmake_lists)
    return match.group(1)


VERSION = project_version()

# The build folder, egg-info and wheel staging: outside the source tree.
WORK = tempfile.mkdtemp(prefix="pellora-build-")
atexit.register(shutil.rmtree, WORK, True)


class BuildWithLibrary(build_py):
    """The Python files, the release number, the licence and the shared
    library built by CMake."""

    def run(self) -> None:
        super().run()
        if shutil.which("cmake") is None:
            sys.exit("pellora: building needs CMake 3.16 or later and a C++17 compiler on PATH "
                     "(Debian: apt-get install cmake g++)")
        package = Path(self.build_lib) / "pellora"
        (package / "_version.py").write_text('__version__ = "%s"\n' % VERSION)
        if (SOURCE / "LICENSE").is_file():
            shutil.copyfile(SOURCE / "LICENSE", package / "LICENSE")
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
        # The file itself, not the development link to it.
        shutil.copyfile(os.path.realpath(found[0]), package / LIBRARY_FILE)


class BinaryDistribution(Distribution):
    """The package holds a compiled library: its wheel is for one platform."""

    def has_ext_modules(self) -> bool:
        return True


setup(version=VERSION, cmdclass={"build_py": BuildWithLibrary}, distclass=BinaryDistribution,
      options={"build": {"build_base": os.path.join(WORK, "build")},
               "egg_info": {"egg_base": WORK}})

"""The package's build backend (PEP 517), standard library only, so that pip
builds it under any Python 3.7 or later with no package index and nothing to
fetch, with build isolation or without:

    python3 -m venv venv
    venv/bin/pip install ./bindings/python

CMake builds the Pellora2 shared library from this repository (two folders
up from the package, or PELLORA_SOURCE_DIR) in a temporary folder, and the
wheel holds the package's Python files, _version.py with the release number
of project(VERSION) in CMakeLists.txt, and the library beside __init__.py,
where pellora.Library finds it. Nothing is written into the source tree.
CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (default: every core).

An editable install (pip install -e) puts the package's source folder on the
path and builds nothing; the library then comes from PELLORA_LIBRARY.
"""

import base64
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile

# Importing this module from the source tree made Python write its bytecode
# into backend/__pycache__ before any line here ran: remove that file (and the
# folder, when nothing else is in it), and write no more bytecode from here.
sys.dont_write_bytecode = True


def _forget_own_bytecode():
    here = os.path.dirname(os.path.abspath(__file__))
    cached = globals().get("__cached__")
    cache_dir = os.path.join(here, "__pycache__")
    if not cached or os.path.dirname(os.path.abspath(cached)) != cache_dir:
        return
    for remove, path in ((os.remove, cached), (os.rmdir, cache_dir)):
        try:
            remove(path)
        except OSError:
            pass


_forget_own_bytecode()

NAME = "pellora"
SUMMARY = "Wiki markup to HTML, AES-128 text encryption and session identifiers"
REQUIRES_PYTHON = ">=3.7"
CLASSIFIERS = (
    "License :: OSI Approved :: MIT License",
    "Programming Language :: Python :: 3",
    "Operating System :: POSIX :: Linux",
    "Operating System :: Microsoft :: Windows",
)

PACKAGE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE_DIR = os.path.join(PACKAGE_ROOT, NAME)
LIBRARY_FILE = "Pellora2.dll" if sys.platform == "win32" else "libPellora2.so"
CMAKE_MINIMUM = (3, 16)


def _stop(message):
    # One line on stderr and exit status 1: pip shows it as the build's output.
    sys.exit("pellora: " + message)


# In a source distribution, the CMake project is in this folder beside the
# package; in the repository, it is two folders up.
SDIST_LIBRARY = "library"
SDIST_LIBRARY_PARTS = ("CMakeLists.txt", "LICENSE", "cmake", "include", "src")


def _source_dir():
    given = os.environ.get("PELLORA_SOURCE_DIR")
    if given:
        return os.path.abspath(given)
    shipped = os.path.join(PACKAGE_ROOT, SDIST_LIBRARY)
    if os.path.isfile(os.path.join(shipped, "CMakeLists.txt")):
        return shipped
    return os.path.abspath(os.path.join(PACKAGE_ROOT, os.pardir, os.pardir))


def _version():
    cmake_lists = os.path.join(_source_dir(), "CMakeLists.txt")
    try:
        with open(cmake_lists, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        _stop("no CMakeLists.txt in %s; build from a clone of the repository or set "
              "PELLORA_SOURCE_DIR" % _source_dir())
    match = re.search(r"project\(\s*Pellora2\s+VERSION\s+([0-9][0-9.]*)", text)
    if not match:
        _stop("no project(Pellora2 VERSION ...) in %s" % cmake_lists)
    return match.group(1)


def _platform_tag():
    return re.sub(r"[^A-Za-z0-9]", "_", sysconfig.get_platform())


def _dist_info(version):
    return "%s-%s.dist-info" % (NAME, version)


def _metadata_files(version):
    """The dist-info files other than RECORD, as (name, bytes)."""
    metadata = ["Metadata-Version: 2.1", "Name: " + NAME, "Version: " + version,
                "Summary: " + SUMMARY, "License: MIT", "Requires-Python: " + REQUIRES_PYTHON]
    metadata += ["Classifier: " + classifier for classifier in CLASSIFIERS]
    wheel = ["Wheel-Version: 1.0", "Generator: pellora_build", "Root-Is-Purelib: false",
             "Tag: py3-none-" + _platform_tag()]
    files = [("METADATA", metadata), ("WHEEL", wheel)]
    files = [(name, ("\n".join(lines) + "\n").encode("utf-8")) for name, lines in files]
    license_file = os.path.join(_source_dir(), "LICENSE")
    if os.path.isfile(license_file):
        with open(license_file, "rb") as f:
            files.append(("LICENSE", f.read()))
    return files


def _missing_tools():
    """What of CMake (recent enough), make and the compilers is not on PATH,
    as (phrase, the Debian package that brings it)."""
    missing = []
    cmake = shutil.which("cmake")
    if cmake is None:
        missing.append(("cmake", "cmake"))
    else:
        try:
            out = subprocess.run([cmake, "--version"], stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, check=False).stdout.decode()
        except OSError:
            out = ""
        found = re.search(r"version (\d+)\.(\d+)", out)
        if found and tuple(map(int, found.groups())) < CMAKE_MINIMUM:
            missing.append(("CMake 3.16 or later (cmake is %s.%s)" % found.groups(), "cmake"))
    if os.name == "nt":
        return missing  # CMake finds Visual Studio itself
    if not os.environ.get("CMAKE_GENERATOR") and shutil.which("make") is None:
        missing.append(("make", "make"))
    for variable, names, what in (("CXX", ("c++", "g++", "clang++"), "a C++17 compiler"),
                                  ("CC", ("cc", "gcc", "clang"), "a C compiler")):
        # Debian's g++ brings gcc as well.
        given = os.environ.get(variable)
        if not (shutil.which(given.split()[0]) if given else any(map(shutil.which, names))):
            missing.append(("%s (%s)" % (what, variable if given else " or ".join(names)), "g++"))
    return missing


def _build_library(work):
    """Runs CMake in work; the path of the shared library it made."""
    missing = _missing_tools()
    if missing:
        packages = []
        for _, package in missing:
            if package not in packages:
                packages.append(package)
        _stop("building the package needs CMake 3.16 or later, make and C and C++17 compilers "
              "on PATH; this machine lacks %s (Debian: apt-get install %s)"
              % (", ".join(what for what, _ in missing), " ".join(packages)))
    build = os.path.join(work, "cmake")
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 2)
    commands = [
        ["cmake", "-S", _source_dir(), "-B", build, "-DCMAKE_BUILD_TYPE=Release",
         "-DPELLORA_BUILD_TESTS=OFF", "-DPELLORA_BUILD_TOOLS=OFF",
         "-DPELLORA_BUILD_BENCHMARKS=OFF", "-DPELLORA_INSTALL=OFF"],
        ["cmake", "--build", build, "--target", "Pellora2", "--config", "Release",
         "--parallel", jobs],
    ]
    for command in commands:
        sys.stdout.flush()
        status = subprocess.call(command)
        if status != 0:
            _stop("%s exited with status %d (its output is above)" % (" ".join(command), status))
    found = sorted(os.path.join(folder, LIBRARY_FILE) for folder, _, names in os.walk(build)
                   if LIBRARY_FILE in names)
    if not found:
        _stop("the build made no %s under %s" % (LIBRARY_FILE, build))
    # The file itself, not the development link to it.
    return os.path.realpath(found[0])


def _package_files():
    """The package's files in the source tree, as (name in the wheel, path)."""
    files = []
    for folder, folders, names in os.walk(PACKAGE_DIR):
        folders[:] = sorted(f for f in folders if f != "__pycache__")
        for name in sorted(names):
            if name.endswith(".py") or name == "py.typed":
                path = os.path.join(folder, name)
                files.append((os.path.relpath(path, PACKAGE_ROOT).replace(os.sep, "/"), path))
    return files


class _WheelWriter:
    """A wheel: a zip file with a RECORD of every member's hash and size."""

    def __init__(self, path):
        self._zip = zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED)
        self._record = []

    def add(self, name, data, mode=0o644):
        # A fixed date: the same sources give the same wheel.
        info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
        info.external_attr = (0o100000 | mode) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        self._zip.writestr(info, data)
        digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
        self._record.append("%s,sha256=%s,%d" % (name, digest.decode("ascii"), len(data)))

    def add_file(self, name, path, mode=0o644):
        with open(path, "rb") as f:
            self.add(name, f.read(), mode)

    def close(self, record_name):
        record = "\n".join(self._record + [record_name + ",,"]) + "\n"
        self._zip.writestr(zipfile.ZipInfo(record_name, date_time=(1980, 1, 1, 0, 0, 0)),
                           record.encode("utf-8"))
        self._zip.close()

    def abort(self):
        self._zip.close()
        os.remove(self._zip.filename)


def _write_wheel(wheel_directory, version, members):
    """Writes the wheel of members ((name, bytes or path, mode)) and the
    dist-info; returns its file name."""
    name = "%s-%s-py3-none-%s.whl" % (NAME, version, _platform_tag())
    path = os.path.join(wheel_directory, name)
    dist_info = _dist_info(version)
    writer = _WheelWriter(path)
    try:
        for member, content, mode in members:
            if isinstance(content, bytes):
                writer.add(member, content, mode)
            else:
                writer.add_file(member, content, mode)
        for member, data in _metadata_files(version):
            writer.add(dist_info + "/" + member, data)
        writer.close(dist_info + "/RECORD")
    except BaseException:
        writer.abort()
        raise
    return name


def _prepare_metadata(metadata_directory):
    version = _version()
    folder = os.path.join(metadata_directory, _dist_info(version))
    os.makedirs(folder, exist_ok=True)
    for member, data in _metadata_files(version):
        with open(os.path.join(folder, member), "wb") as f:
            f.write(data)
    return _dist_info(version)


# The hooks pip calls.

def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    return _prepare_metadata(metadata_directory)


def prepare_metadata_for_build_editable(metadata_directory, config_settings=None):
    return _prepare_metadata(metadata_directory)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    work = tempfile.mkdtemp(prefix="pellora-build-")
    try:
        library = _build_library(work)
        members = [(member, path, 0o644) for member, path in _package_files()
                   if member != NAME + "/_version.py"]
        members.append((NAME + "/_version.py", ('__version__ = "%s"\n' % version).encode(), 0o644))
        members.append((NAME + "/" + LIBRARY_FILE, library, 0o755))
        return _write_wheel(wheel_directory, version, members)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def _files_under(root, parts):
    """The regular files of parts (files or folders) under root, as paths
    relative to root with "/", in order; bytecode and caches left out."""
    found = []
    for part in parts:
        path = os.path.join(root, part)
        if os.path.isfile(path):
            found.append(part)
        for folder, folders, names in os.walk(path):
            folders[:] = sorted(f for f in folders if f != "__pycache__")
            for name in sorted(names):
                if not name.endswith(".pyc"):
                    found.append(os.path.relpath(os.path.join(folder, name), root)
                                 .replace(os.sep, "/"))
    return found


def build_sdist(sdist_directory, config_settings=None):
    """The package, its backend and the part of the CMake project that builds
    the library (in library/), as NAME-VERSION.tar.gz."""
    version = _version()
    top = "%s-%s" % (NAME, version)
    members = [(name, os.path.join(PACKAGE_ROOT, name))
               for name in _files_under(PACKAGE_ROOT, ("pyproject.toml", "backend", NAME))]
    members += [(SDIST_LIBRARY + "/" + name, os.path.join(_source_dir(), name))
                for name in _files_under(_source_dir(), SDIST_LIBRARY_PARTS)]
    metadata = dict(_metadata_files(version))["METADATA"]
    name = top + ".tar.gz"
    with tarfile.open(os.path.join(sdist_directory, name), "w:gz",
                      format=tarfile.PAX_FORMAT) as tar:
        def add(member, data, mode=0o644):
            info = tarfile.TarInfo(top + "/" + member)
            info.size, info.mode, info.mtime = len(data), mode, 315532800  # 1980-01-01
            tar.addfile(info, io.BytesIO(data))
        add("PKG-INFO", metadata)
        for member, path in members:
            with open(path, "rb") as f:
                add(member, f.read())
    return name


def get_requires_for_build_sdist(config_settings=None):
    return []


# The editable install's finder: "import pellora" loads the package from its
# source folder, and nothing else of that folder becomes importable.
_EDITABLE_FINDER = """\
import importlib.util
import sys

SOURCE = %r


class PelloraSourceFinder:
    @staticmethod
    def find_spec(name, path=None, target=None):
        if name != "pellora":
            return None
        return importlib.util.spec_from_file_location(
            name, SOURCE + "/__init__.py", submodule_search_locations=[SOURCE])


def install():
    if not any(finder is PelloraSourceFinder for finder in sys.meta_path):
        sys.meta_path.append(PelloraSourceFinder)
"""


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    version = _version()
    finder = (_EDITABLE_FINDER % PACKAGE_DIR.replace(os.sep, "/")).encode("utf-8")
    members = [("__editable___pellora_finder.py", finder, 0o644),
               ("__editable__.pellora.pth", b"import __editable___pellora_finder; "
                b"__editable___pellora_finder.install()\n", 0o644)]
    return _write_wheel(wheel_directory, version, members)

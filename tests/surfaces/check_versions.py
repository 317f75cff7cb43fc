#!/usr/bin/env python3
"""Every surface of the library says the release version of CMakeLists.txt.

    check_versions.py [--cmake VERSION] [--header version.h] [--cli pellora]
                      [--cpp surface_cpp_runner] [--options-json pellora-options.json]
                      [--package-json package.json]
                      [--python-metadata PYTHON] [--python-module PYTHON]
                      [--module pellora.mjs] [--node NODE]

The reference is the VERSION of project(Pellora2 ...) in the top-level
CMakeLists.txt, three numbers. Each option names one surface to compare with
it; a surface that is named and gives another version, or none, fails the
check. Exit status 0 when all agree, 1 otherwise, 2 on a usage error.
"""

import argparse
import json
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent


def reference_version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*Pellora2\s+VERSION\s+([0-9][0-9.]*)", text)
    if not match:
        sys.exit("check_versions: no project(Pellora2 VERSION ...) in CMakeLists.txt")
    return match.group(1)


def run(command) -> str:
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError("%s exited %d: %s" % (command[0], done.returncode, done.stderr.strip()))
    return done.stdout


def header_version(path: str) -> str:
    text = Path(path).read_text(encoding="utf-8")
    match = re.search(r'#define PELLORA_VERSION_STRING "([^"]*)"', text)
    if not match:
        raise RuntimeError("no PELLORA_VERSION_STRING in %s" % path)
    parts = [re.search(r"#define PELLORA_VERSION_%s (\d+)" % name, text)
             for name in ("MAJOR", "MINOR", "PATCH")]
    if not all(parts):
        raise RuntimeError("PELLORA_VERSION_MAJOR, _MINOR or _PATCH missing in %s" % path)
    numbers = ".".join(part.group(1) for part in parts)
    if numbers != match.group(1):
        raise RuntimeError("MAJOR.MINOR.PATCH %s is not the string %s" % (numbers, match.group(1)))
    return match.group(1)


def cli_version(pellora: str) -> str:
    first = run([pellora, "--version"]).splitlines()[0]
    match = re.match(r"pellora (\S+)", first)
    if not match:
        raise RuntimeError("unexpected first line %r" % first)
    return match.group(1)


def cpp_version(runner: str) -> str:
    return run([runner, "--version"]).strip()


def options_json_version(path: str) -> str:
    return json.loads(Path(path).read_text(encoding="utf-8"))["programVersion"]


def package_json_version(path: str) -> str:
    return json.loads(Path(path).read_text(encoding="utf-8"))["version"]


def python_metadata_version(python: str) -> str:
    return run([python, "-c", "import importlib.metadata as m; print(m.version('pellora'))"]).strip()


def python_module_version(python: str) -> str:
    return run([python, "-c", "import pellora; print(pellora.__version__)"]).strip()


def module_version(path: str, node: str) -> str:
    url = Path(path).resolve().as_uri()
    script = "import(%s).then((m) => console.log(m.version))" % json.dumps(url)
    return run([node, "--input-type=module", "-e", script]).strip()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cmake", help="PROJECT_VERSION of a configured build")
    parser.add_argument("--header", help="the generated pellora/version.h")
    parser.add_argument("--cli", help="the pellora program (pellora --version)")
    parser.add_argument("--cpp", help="a program that prints pellora::Version() for --version")
    parser.add_argument("--options-json", help="the program's option table, pellora-options.json")
    parser.add_argument("--package-json", help="the npm package's package.json")
    parser.add_argument("--python-metadata", help="a Python with the pellora package installed")
    parser.add_argument("--python-module", help="a Python that imports pellora (__version__)")
    parser.add_argument("--module", help="the browser module, web/dist/pellora.mjs (its version export)")
    parser.add_argument("--node", default="node", help="node, for --module")
    args = parser.parse_args()

    expected = reference_version()
    problems = []
    if not re.fullmatch(r"\d+\.\d+\.\d+", expected):
        problems.append("CMakeLists.txt: %s is not three numbers" % expected)
    surfaces = [
        ("CMake PROJECT_VERSION", args.cmake, lambda value: value),
        ("pellora/version.h", args.header, header_version),
        ("pellora --version", args.cli, cli_version),
        ("pellora::Version()", args.cpp, cpp_version),
        ("pellora-options.json", args.options_json, options_json_version),
        ("package.json", args.package_json, package_json_version),
        ("Python package metadata", args.python_metadata, python_metadata_version),
        ("Python pellora.__version__", args.python_module, python_module_version),
        ("module's version export", args.module, lambda path: module_version(path, args.node)),
    ]
    checked = 0
    for name, where, read in surfaces:
        if where is None:
            continue
        checked += 1
        try:
            found = read(where)
        except (OSError, RuntimeError, KeyError, ValueError, subprocess.TimeoutExpired) as error:
            problems.append("%s: %s" % (name, error))
            continue
        verdict = "ok" if found == expected else "DIFFERS"
        print("%-28s %s  %s" % (name, found, verdict))
        if found != expected:
            problems.append("%s says %s, CMakeLists.txt %s" % (name, found, expected))
    if checked == 0:
        parser.error("name at least one surface")
    for problem in problems:
        print("FAIL " + problem)
    print("release version %s: %d surfaces, %d disagree" % (expected, checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

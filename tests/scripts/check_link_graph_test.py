#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The stack checker against a small project of three layers (low, mid,
top), built for real: clean it passes; each planted offence (an upward link,
an upward include, a call into a library that is not linked) fails it,
named in its output.

    check_link_graph_test.py CHECKER
"""
import subprocess
import sys
import tempfile
from pathlib import Path

CHECKER = sys.argv[1]

TOP = """cmake_minimum_required(VERSION 3.25)
project(stack LANGUAGES CXX)
include_directories(${CMAKE_SOURCE_DIR})
add_subdirectory(low)
add_subdirectory(mid)
add_subdirectory(top)
"""
CLEAN = {
    "low/CMakeLists.txt": "add_library(qd_low STATIC low.cpp)\n",
    "low/low.h": "int Low();\n",
    "low/low.cpp": '#include "low/low.h"\nint Low() { return 1; }\n',
    "mid/CMakeLists.txt": "add_library(qd_mid STATIC mid.cpp)\ntarget_link_libraries(qd_mid PRIVATE qd_low)\n",
    "mid/mid.h": "int Mid();\n",
    "mid/mid.cpp": '#include "low/low.h"\n#include "mid/mid.h"\nint Mid() { return Low() + 1; }\n',
    # The checker also proves this program keeps clear of Qt Widgets.
    "top/CMakeLists.txt": "add_executable(telephony_compose_test main.cpp)\n"
                          "target_link_libraries(telephony_compose_test PRIVATE qd_mid qd_low)\n",
    "top/main.cpp": '#include "mid/mid.h"\nint main() { return Mid() == 2 ? 0 : 1; }\n',
}
CASES = [
    # (name, files changed, text the checker must print, or None to pass)
    ("clean stack", {}, None),
    ("upward link",
     {"low/CMakeLists.txt": CLEAN["low/CMakeLists.txt"] + "target_link_libraries(qd_low PRIVATE qd_mid)\n"},
     "qd_low (low) links qd_mid (mid), a later layer"),
    ("upward include",
     {"low/low.cpp": '#include "mid/mid.h"\n' + CLEAN["low/low.cpp"]},
     "low/low.cpp includes mid/mid.h (mid), a later layer"),
    ("call without a link",
     {"mid/CMakeLists.txt": "add_library(qd_mid STATIC mid.cpp)\n"},
     "qd_mid uses Low() (and 0 more) from qd_low without linking it"),
]


def run_case(name, changes, expected):
    with tempfile.TemporaryDirectory() as tmp:
        src, build = Path(tmp) / "src", Path(tmp) / "build"
        for rel, text in {"CMakeLists.txt": TOP, **CLEAN, **changes}.items():
            (src / rel).parent.mkdir(parents=True, exist_ok=True)
            (src / rel).write_text(text)
        subprocess.run(["cmake", "-S", src, "-B", build, "-G", "Ninja"], check=True, capture_output=True)
        subprocess.run(["cmake", "--build", build], check=True, capture_output=True)
        result = subprocess.run([sys.executable, CHECKER, build, src], capture_output=True, text=True)
        output = result.stdout + result.stderr
        if expected is None:
            ok = result.returncode == 0
        else:
            ok = result.returncode == 1 and expected in output
        print(f"{'ok' if ok else 'FAILED'}: {name}")
        if not ok:
            print(f"  exit {result.returncode}, expected {expected!r}; output:\n{output}")
        return ok


def main():
    results = [run_case(*case) for case in CASES]
    print(f"{results.count(True)} passed, {results.count(False)} failed")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())

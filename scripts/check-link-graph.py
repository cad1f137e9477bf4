#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks that the project's libraries form the one-way stack they claim.

    scripts/check-link-graph.py [BUILD_DIR [SOURCE_DIR]]
                                 (default build/release of this checkout)

The stack is the order of the top-level CMakeLists.txt's add_subdirectory
lines: each folder is a layer, and a layer may use only the layers before it.
Reading the build's link graph (CMake's --graphviz output) and the targets'
folders (CMake's file API), it fails (exit 1), naming each offence, when

- a library links a project library of a later layer, or the libraries
  link in a cycle;
- a file of a layer includes a header of a later layer;
- a library uses a function or object defined in another project library
  that it does not link, directly or through others (it compiles, and links
  only by luck of the final program's link line); read from the built
  libraries' symbols, so this part needs the tree built;
- a target that must stay free of Qt Widgets reaches it through its links.
"""
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# Targets that must not link Qt Widgets: the dial-string composition test
# shows the engine builds and runs without the window system.
NO_WIDGETS = ["telephony_compose_test"]
WIDGETS = "Qt6::Widgets"
OURS = "qd_"
LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY"}
# Libraries that call others' functions without linking them, because the
# program that loads them hands those functions over (the SIP provider's
# code, inside its module, gets the line and window layers from the dialer).
HANDED_OVER = {"qd_line_sip": {"qd_line", "qd_win"}}

NODE = re.compile(r'^\s*"(\w+)"\s*\[\s*label\s*=\s*"([^"]+)"')
EDGE = re.compile(r'^\s*"(\w+)"\s*->\s*"(\w+)"')
SUBDIR = re.compile(r'^\s*add_subdirectory\(\s*([\w/]+)\s*\)', re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".h", ".hpp"}


def read_graph(dot):
    labels, edges = {}, {}
    for line in dot.splitlines():
        if m := NODE.match(line):
            labels[m.group(1)] = m.group(2)
        elif m := EDGE.match(line):
            edges.setdefault(m.group(1), set()).add(m.group(2))
    graph = {}
    for a, targets in edges.items():
        graph.setdefault(labels[a], set()).update(labels[b] for b in targets)
    for name in labels.values():
        graph.setdefault(name, set())
    return graph


def read_layers(root):
    """The top-level folders in stack order, bottom first."""
    return SUBDIR.findall((root / "CMakeLists.txt").read_text())


def layer_of(path, layers):
    """Index of the layer a project-relative path lies in, or None."""
    best = None
    for i, folder in enumerate(layers):
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(layers[best]):
                best = i
    return best


def read_targets(build):
    """{target name: (type, source folder, [source files], [artifacts])} from
    the file API reply."""
    reply = build / ".cmake" / "api" / "v1" / "reply"
    index = sorted(reply.glob("index-*.json"))[-1]
    codemodel = json.loads(index.read_text())["reply"]["codemodel-v2"]["jsonFile"]
    model = json.loads((reply / codemodel).read_text())
    targets = {}
    for target in model["configurations"][0]["targets"]:
        data = json.loads((reply / target["jsonFile"]).read_text())
        sources = [s["path"] for s in data.get("sources", []) if not s.get("isGenerated")]
        artifacts = [build / a["path"] for a in data.get("artifacts", [])]
        targets[data["name"]] = (data["type"], data["paths"]["source"], sources, artifacts)
    return targets


def demangle(symbol):
    out = subprocess.run(["c++filt", symbol], capture_output=True, text=True).stdout.strip()
    return out or symbol


def find_cycle(graph, nodes):
    """A cycle among nodes (a list of names, first repeated last), or None."""
    state = {}   # 1: on the current path, 2: done
    path = []

    def visit(n):
        state[n] = 1
        path.append(n)
        for m in sorted(graph[n]):
            if m not in nodes:
                continue
            if state.get(m) == 1:
                return path[path.index(m):] + [m]
            if m not in state and (cycle := visit(m)):
                return cycle
        path.pop()
        state[n] = 2
        return None

    for n in sorted(nodes):
        if n not in state and (cycle := visit(n)):
            return cycle
    return None


def reachable(graph, start):
    seen, todo = set(), [start]
    while todo:
        n = todo.pop()
        if n not in seen:
            seen.add(n)
            todo.extend(graph.get(n, ()))
    return seen


def target_files(root, sources):
    """The files a target is made of: its sources and each one's header."""
    files = set()
    for s in sources:
        f = root / s
        files.add(f)
        if (h := f.with_suffix(".h")).is_file():
            files.add(h)
    return files


def symbols(artifact):
    """(defined, undefined) external symbols of a built library."""
    out = subprocess.run(["nm", "-P", "-g", str(artifact)], check=True,
                         capture_output=True, text=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2 or line.endswith(":"):
            continue
        name, kind = fields[0], fields[1]
        if kind == "U":
            undefined.add(name)
        elif kind in "TDBRGS":   # strong definitions; weak and inline ones are everyone's
            defined.add(name)
    return defined, undefined


def main():
    root = Path(sys.argv[2] if len(sys.argv) > 2 else Path(__file__).resolve().parent.parent).resolve()
    build = Path(sys.argv[1] if len(sys.argv) > 1 else root / "build" / "release").resolve()
    query = build / ".cmake" / "api" / "v1" / "query"
    query.mkdir(parents=True, exist_ok=True)
    (query / "codemodel-v2").touch()
    with tempfile.TemporaryDirectory() as tmp:
        dot = Path(tmp) / "deps.dot"
        subprocess.run(["cmake", "-S", str(root), "-B", str(build), f"--graphviz={dot}"],
                       check=True, stdout=subprocess.DEVNULL)
        graph = read_graph(dot.read_text())
    targets = read_targets(build)
    layers = read_layers(root)

    problems = []
    libraries = {n for n, t in targets.items()
                 if n.startswith(OURS) and t[0] in LIBRARY_TYPES and n in graph}
    if cycle := find_cycle(graph, libraries):
        problems.append("link cycle among the project's libraries: " + " -> ".join(cycle))

    layer = {}
    for name in libraries:
        index = layer_of(targets[name][1], layers)
        if index is not None:
            layer[name] = index

    # Links go down the stack only.
    for name in sorted(layer):
        for used in sorted(graph.get(name, ())):
            if used in layer and layer[used] > layer[name]:
                problems.append(f"{name} ({layers[layer[name]]}) links {used} "
                                f"({layers[layer[used]]}), a later layer")

    # So do includes, from every target of a layer (programs and tests too).
    for name in sorted(targets):
        _, folder, sources, _ = targets[name]
        own = layer_of(folder, layers)
        if own is None:
            continue
        for f in sorted(target_files(root, sources)):
            rel = f.relative_to(root).as_posix()
            for header in INCLUDE.findall(f.read_text(errors="replace")):
                used = layer_of(header, layers)
                if used is not None and used > own and (root / header).exists():
                    problems.append(f"{rel} includes {header} ({layers[used]}), a later layer")

    # Every project symbol a library uses comes from a library it links.
    built = {n: targets[n][3][0] for n in libraries if targets[n][3] and targets[n][3][0].exists()}
    if len(built) == len(libraries):
        table = {n: symbols(a) for n, a in built.items()}
        defined_by = {}
        for name, (defined, _) in table.items():
            for sym in defined:
                defined_by.setdefault(sym, set()).add(name)
        for name in sorted(table):
            links = reachable(graph, name) | HANDED_OVER.get(name, set())
            missing = {}
            for sym in table[name][1]:
                owners = defined_by.get(sym, set()) - {name}
                if owners and not owners & links:
                    missing.setdefault(min(owners), []).append(sym)
            for owner, syms in sorted(missing.items()):
                shown = demangle(sorted(syms)[0])
                problems.append(f"{name} uses {shown} (and {len(syms) - 1} more) from {owner} "
                                f"without linking it")
    else:
        print("link graph: tree not built, the libraries' symbols are not checked", file=sys.stderr)

    for target in NO_WIDGETS:
        if target not in graph:
            problems.append(f"{target}: no such target")
        elif WIDGETS in reachable(graph, target):
            problems.append(f"{target} links {WIDGETS}")

    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        return 1
    print(f"link graph: {len(layer)} project libraries in {len(layers)} layers, each linking "
          f"and including only layers before it and linking what it uses; "
          + ", ".join(NO_WIDGETS) + f" without {WIDGETS}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Checks the build's link graph, read from CMake's --graphviz output.

    scripts/check-link-graph.py [BUILD_DIR]     (default build/release)

Fails (exit 1), naming the libraries, when the project's own libraries
(qd_*) link in a cycle, or when a target that must stay free of Qt Widgets
reaches it through its links.
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

# Targets that must not link Qt Widgets: the dial-string composition test
# shows the engine builds and runs without the window system.
NO_WIDGETS = ["telephony_compose_test"]
WIDGETS = "Qt6::Widgets"

NODE = re.compile(r'^\s*"(\w+)"\s*\[\s*label\s*=\s*"([^"]+)"')
EDGE = re.compile(r'^\s*"(\w+)"\s*->\s*"(\w+)"')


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


def reaches(graph, start, goal):
    seen, todo = set(), [start]
    while todo:
        n = todo.pop()
        if n == goal:
            return True
        if n not in seen:
            seen.add(n)
            todo.extend(graph.get(n, ()))
    return False


def main():
    root = Path(__file__).resolve().parent.parent
    build = Path(sys.argv[1] if len(sys.argv) > 1 else root / "build" / "release")
    with tempfile.TemporaryDirectory() as tmp:
        dot = Path(tmp) / "deps.dot"
        subprocess.run(["cmake", "-S", str(root), "-B", str(build), f"--graphviz={dot}"],
                       check=True, stdout=subprocess.DEVNULL)
        graph = read_graph(dot.read_text())

    ok = True
    ours = {n for n in graph if n.startswith("qd_")}
    if cycle := find_cycle(graph, ours):
        print("link cycle among the project's libraries: " + " -> ".join(cycle), file=sys.stderr)
        ok = False
    for target in NO_WIDGETS:
        if target not in graph:
            print(f"{target}: no such target", file=sys.stderr)
            ok = False
        elif reaches(graph, target, WIDGETS):
            print(f"{target} links {WIDGETS}", file=sys.stderr)
            ok = False
    if ok:
        print(f"link graph: {len(ours)} project libraries, no cycle; "
              + ", ".join(NO_WIDGETS) + f" without {WIDGETS}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

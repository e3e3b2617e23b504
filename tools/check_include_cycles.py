#!/usr/bin/env python3
"""Reports include cycles between the units of the source tree and includes that run
up the folder order.

A unit is a header and its source file (deflate/deflate.h + deflate/deflate.cpp); tests
are left out. A unit depends on every unit whose header it includes. Exit code 1 when a
cycle or an upward include exists, with each one printed.
"""
import os
import re
import sys

# Lower folders first: a folder may include only itself and folders before it.
FOLDERS = ["platform", "crc32", "crypto", "settings", "fbaccess", "deflate", "zip",
           "zip_testing", "console", "setup", "restore"]
LEVEL = {"platform": 0, "crc32": 1, "crypto": 1, "settings": 1, "fbaccess": 1, "deflate": 2,
         "zip": 3, "zip_testing": 4, "console": 5, "setup": 5, "restore": 6}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def unit_of(path):
    base = re.sub(r"\.(h|cpp)$", "", path)
    return None if base.endswith("_test") else base


def read_graph(root):
    graph = {}
    for folder in FOLDERS:
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            continue
        for name in sorted(os.listdir(top)):
            unit = unit_of(f"{folder}/{name}")
            if unit is None or not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(top, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            deps = graph.setdefault(unit, set())
            for included in INCLUDE.findall(text):
                target = unit_of(included)
                if target and target != unit and os.path.exists(os.path.join(root, included)):
                    deps.add(target)
    return graph


def find_cycles(graph):
    cycles, state, stack = [], {}, []

    def visit(unit):
        state[unit] = "open"
        stack.append(unit)
        for dep in sorted(graph.get(unit, ())):
            if state.get(dep) == "open":
                cycles.append(stack[stack.index(dep):] + [dep])
            elif dep not in state:
                visit(dep)
        stack.pop()
        state[unit] = "done"

    for unit in sorted(graph):
        if unit not in state:
            visit(unit)
    return cycles


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    graph = read_graph(root)
    problems = []
    for cycle in find_cycles(graph):
        problems.append("cycle: " + " -> ".join(cycle))
    for unit, deps in sorted(graph.items()):
        for dep in sorted(deps):
            a, b = unit.split("/")[0], dep.split("/")[0]
            if a != b and LEVEL[b] >= LEVEL[a]:
                problems.append(f"upward include: {unit} -> {dep}")
    for problem in problems:
        print(problem)
    print(f"{len(graph)} units read, {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

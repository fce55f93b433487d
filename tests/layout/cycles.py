#!/usr/bin/env python3
"""No include cycle between Korvex's units.

A unit of client/ is a header and its source of one name: X.h and X.cpp are
the unit X. The main form's split files (Main.h, Main.cpp and every other
Main*.cpp, such as MainView.cpp or MainTour.cpp) are the one unit Main; a
folder's files keep their folder (controls/Kpbutton). Unit A uses unit B when
a file of A includes a file of B with a quoted #include, written either from
the root ("client/B.h") or beside the source ("B.h").

The check finds the strongly connected components of that graph and fails,
printing each one and a cycle through it, when a component holds more than
one unit: a unit may then be changed only together with all the others.

Usage: cycles.py ROOT [--graph]. --graph also prints every unit with the
units it uses, and the units by level when there is no cycle.
"""
import os
import re
import sys

FOLDER = "client"
SOURCE_EXT = (".h", ".cpp")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def unit_of(rel):
    """The unit of a path below client/ (without the folder), or None for a
    file that is no header or source."""
    stem, ext = os.path.splitext(rel)
    if ext not in SOURCE_EXT:
        return None
    head, name = os.path.split(stem)
    if not head and ext == ".cpp" and name.startswith("Main") and name != "Main":
        name = "Main"
    return f"{head}/{name}" if head else name


def read_units(root):
    """{unit: set of units it uses}, one entry per unit that has a file."""
    base = os.path.join(root, FOLDER)
    files = []
    for d, dirs, names in os.walk(base):
        dirs[:] = sorted(dirs)
        files += [os.path.relpath(os.path.join(d, n), base).replace("\\", "/") for n in sorted(names)]
    present = set(files)
    graph = {}
    for rel in files:
        unit = unit_of(rel)
        if unit is None:
            continue
        uses = graph.setdefault(unit, set())
        with open(os.path.join(base, rel), encoding="utf-8", errors="replace") as fh:
            text = fh.read()
        here = os.path.dirname(rel)
        for header in INCLUDE.findall(text):
            if header.startswith(FOLDER + "/"):
                target = header[len(FOLDER) + 1:]
            else:
                target = os.path.normpath(os.path.join(here, header)).replace("\\", "/")
                if target not in present:
                    continue   # another folder's header or a system one
            used = unit_of(target)
            if used is not None and used != unit:
                uses.add(used)
    for uses in list(graph.values()):
        for used in uses:
            graph.setdefault(used, set())
    return graph


def components(graph):
    """Strongly connected components (Tarjan, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    comp.append(top)
                    if top == node:
                        break
                found.append(sorted(comp))
    return found


def cycle_through(graph, comp, start):
    """A shortest closed walk inside a component from `start` back to it."""
    members = set(comp)
    # Breadth first from start's successors back to start.
    prev = {}
    frontier = [u for u in sorted(graph[start]) if u in members]
    for u in frontier:
        prev[u] = start
    while frontier:
        nxt = []
        for u in frontier:
            if u == start:
                nxt = []
                break
            for v in sorted(graph[u]):
                if v in members and v not in prev:
                    prev[v] = u
                    nxt.append(v)
        frontier = nxt
    path = [start]
    node = prev.get(start)
    while node is not None and node != start:
        path.append(node)
        node = prev.get(node)
    path.append(start)
    return list(reversed(path))


def levels(graph):
    """The units by level on an acyclic graph: a unit that uses none is at 0,
    any other one above the highest unit it uses."""
    level = {}

    def of(unit):
        if unit not in level:
            level[unit] = 1 + max((of(u) for u in graph[unit]), default=-1)
        return level[unit]

    for unit in graph:
        of(unit)
    return [sorted(u for u in graph if level[u] == n) for n in range(max(level.values(), default=-1) + 1)]


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = os.path.abspath(argv[1])
    graph = read_units(root)
    if "--graph" in argv[2:]:
        print(f"units of {FOLDER}/ and the units each uses:")
        for unit in sorted(graph):
            uses = " ".join(sorted(graph[unit]))
            print(f"  {unit} -> {uses}" if uses else f"  {unit}")
    edges = sum(len(v) for v in graph.values())
    cycles = [c for c in components(graph) if len(c) > 1]
    if "--graph" in argv[2:] and not cycles:
        print("levels (a unit uses only units of lower levels):")
        for n, units in enumerate(levels(graph)):
            print(f"  {n}: {' '.join(units)}")
    if cycles:
        print(f"{FOLDER}/ has {len(cycles)} include cycle(s) ({len(graph)} units, {edges} uses):")
        for comp in sorted(cycles, key=len, reverse=True):
            print(f"  {len(comp)} units: {' '.join(comp)}")
            start = "Main" if "Main" in comp else comp[0]
            print(f"    for one: {' -> '.join(cycle_through(graph, comp, start))}")
        return 1
    print(f"{FOLDER}/ has no include cycle: {len(graph)} units, {edges} uses")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

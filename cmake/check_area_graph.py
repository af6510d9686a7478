#!/usr/bin/env python3
"""Checks the declared graph of the core's areas.

The graph file has one line per area, "name: used used ...", as the build
writes it (build/core-areas.txt). The check fails when the graph has a cycle
(naming it), when an area uses one that is not declared, or, given
--readme, when the table between the "area graph" markers of that file does
not say the same.
"""
import argparse
import re
import sys


def read_graph(path):
    graph = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            name, _, uses = line.partition(":")
            graph[name.strip()] = uses.split()
    return graph


def find_cycle(graph):
    """A list of areas that form a cycle (first repeated at the end), or None."""
    state = {}  # absent: unseen, 1: on the current path, 2: done
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for used in graph.get(node, []):
            if state.get(used) == 1:
                return path[path.index(used):] + [used]
            if used not in state:
                found = visit(used)
                if found:
                    return found
        path.pop()
        state[node] = 2
        return None

    for node in graph:
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def read_readme_table(path):
    text = open(path, encoding="utf-8").read()
    match = re.search(r"<!-- area graph -->(.*?)<!-- end of area graph -->", text, re.S)
    if not match:
        return None
    graph = {}
    for line in match.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 2 or cells[0] in ("area", "") or set(cells[0]) <= set("-"):
            continue
        name = cells[0].strip("`")
        uses = [] if cells[1] in ("", "—") else [u.strip("` ") for u in cells[1].split(",")]
        graph[name] = uses
    return graph


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("graph")
    parser.add_argument("--readme")
    args = parser.parse_args()
    graph = read_graph(args.graph)
    failures = []
    for name, uses in graph.items():
        for used in uses:
            if used not in graph:
                failures.append(f"{name} uses {used}, which is not an area")
    cycle = find_cycle(graph)
    if cycle:
        failures.append("the areas form a cycle: " + " -> ".join(cycle))
    if args.readme:
        table = read_readme_table(args.readme)
        if table is None:
            failures.append(f"{args.readme} has no area graph table")
        else:
            for name in sorted(set(graph) | set(table)):
                if sorted(graph.get(name, ["(none)"])) != sorted(table.get(name, ["(none)"])):
                    failures.append(
                        f"{args.readme} says {name} uses {table.get(name, 'nothing: not listed')}, "
                        f"the build declares {graph.get(name, 'nothing: not an area')}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

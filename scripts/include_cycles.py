#!/usr/bin/env python3
"""Finds include circles among a folder's files: scripts/include_cycles.py [DIR ...]

Two views, each printed with the circles it finds:
- files: a header that, through its #includes, comes back to itself;
- pairs: a .h and its .cpp taken as one (what a reader thinks of as one part of the code), so that
  a.cpp including b.h while b.cpp includes a.h counts as a circle between a and b.
Exits 1 when the files view has a circle, or when the pairs view has one that runs through a pair
named with --strict NAME.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def scan(dirs, root):
    files = {}
    for d in dirs:
        for name in sorted(os.listdir(d)):
            if name.endswith((".h", ".cpp")):
                path = os.path.relpath(os.path.join(d, name), root)
                with open(os.path.join(d, name), encoding="utf-8") as f:
                    files[path] = [i for i in INCLUDE.findall(f.read())]
    return files


def cycles(graph):
    """Strongly connected components of more than one node (Tarjan), each sorted."""
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dirs", nargs="*", default=["engine/physics"])
    parser.add_argument("--strict", action="append", default=[])
    args = parser.parse_args()
    root = os.getcwd()
    files = scan(args.dirs, root)
    known = set(files)

    file_graph = {f: [i for i in inc if i in known] for f, inc in files.items()}
    pair = lambda f: os.path.splitext(f)[0]
    pair_graph = {}
    for f, inc in file_graph.items():
        edges = pair_graph.setdefault(pair(f), set())
        edges.update(pair(i) for i in inc if pair(i) != pair(f))

    failed = False
    found = cycles(file_graph)
    print(f"files: {len(known)} scanned, {len(found)} circle(s)")
    for c in found:
        print("  " + " -> ".join(c))
        failed = True
    found = cycles(pair_graph)
    print(f"pairs: {len(pair_graph)} scanned, {len(found)} circle(s)")
    for c in found:
        print("  " + ", ".join(os.path.basename(p) for p in c))
        if any(os.path.basename(p) in args.strict for p in c):
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Fails when modules of the host include each other, directly or through others. A module is a
# .hpp/.cpp pair (the path without its extension); the imports between modules must run one way,
# so that each can be read, built and tested on top of what it includes.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
folders=(core webhost platform vault core-host app)
git ls-files -z -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.hpp}" | python3 -c '
import re, sys

folders = sys.argv[1:]
files = [name for name in sys.stdin.read().split("\0") if name]
include = re.compile(r"^#include \"((?:%s)/[^\"]+)\.hpp\"" % "|".join(map(re.escape, folders)))
edges = {}
for name in files:
    module = name.rsplit(".", 1)[0]
    with open(name, encoding="utf-8") as source:
        for line in source:
            found = include.match(line)
            if found and found.group(1) != module:
                edges.setdefault(module, set()).add(found.group(1))

# Tarjan: each strongly connected group of more than one module is a ring of includes.
index, low, stack, on_stack, rings = {}, {}, [], set(), []
def visit(start):
    work = [(start, iter(sorted(edges.get(start, ()))))]
    index[start] = low[start] = len(index)
    stack.append(start)
    on_stack.add(start)
    while work:
        module, targets = work[-1]
        target = next(targets, None)
        if target is not None:
            if target not in index:
                index[target] = low[target] = len(index)
                stack.append(target)
                on_stack.add(target)
                work.append((target, iter(sorted(edges.get(target, ())))))
            elif target in on_stack:
                low[module] = min(low[module], index[target])
            continue
        work.pop()
        if work:
            low[work[-1][0]] = min(low[work[-1][0]], low[module])
        if low[module] == index[module]:
            ring = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                ring.append(member)
                if member == module:
                    break
            if len(ring) > 1:
                rings.append(sorted(ring))
for module in sorted(edges):
    if module not in index:
        visit(module)
for ring in sorted(rings):
    print("these modules include each other: " + " ".join(ring))
if rings:
    sys.exit(1)
print("module cycles: none")
' "${folders[@]}"

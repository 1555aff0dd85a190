#!/usr/bin/env python3
"""Checks the tree's #include lines against the layer table of
docs/architecture.md: every quoted include must land in the including file's
own layer or in one its row says it may include, and no two folders may
include each other, however far round. Prints each offence as file:line.

Usage: check-layers.py [TREE]   (TREE defaults to the repository)
Exit status: 0 clean, 1 offences found, 2 the table cannot be read.
"""
import fnmatch
import os
import re
import sys

SOURCE_ENDINGS = (".cpp", ".cc", ".c", ".h", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def fail_table(message):
    print("check-layers: " + message, file=sys.stderr)
    sys.exit(2)


def cell_items(cell):
    """The backquoted or comma-separated items of a table cell."""
    quoted = re.findall(r"`([^`]+)`", cell)
    if quoted:
        return quoted
    return [i.strip() for i in cell.split(",") if i.strip() and i.strip() not in ("-", "—")]


def read_table(doc_path):
    """(layers in table order, roots, known edges) from the doc's Layers part."""
    try:
        with open(doc_path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        fail_table("cannot read %s: %s" % (doc_path, e))
    layers, roots, known = [], [], []
    in_table = False
    for line in lines:
        if line.startswith("| Layer |"):
            in_table = True
            continue
        if in_table and line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) != 3 or set(cells[0]) <= set("-: "):
                continue
            name = cells[0]
            may = cell_items(cells[2].replace("`", ""))
            layers.append({"name": name, "paths": cell_items(cells[1]), "may": may})
            continue
        in_table = False
        m = re.match(r"^Include folders:\s*(.*)$", line)
        if m:
            roots = cell_items(m.group(1))
        m = re.match(r"^- known edge:\s*`([^`]+)`\s*->\s*`([^`]+)`", line)
        if m:
            known.append((m.group(1).rstrip("/"), m.group(2).rstrip("/")))
    if not layers:
        fail_table("no layer table (a row beginning '| Layer |') in " + doc_path)
    names = {l["name"] for l in layers}
    for l in layers:
        for other in l["may"]:
            if other != "any" and other not in names:
                fail_table("layer %s may include %s, which is no layer" % (l["name"], other))
    return layers, roots, known


def layer_of(rel, layers):
    """The layer whose pattern names rel most closely: the longest pattern wins."""
    best, best_len = None, -1
    for l in layers:
        for p in l["paths"]:
            hit = rel.startswith(p) if p.endswith("/") else fnmatch.fnmatch(rel, p)
            if hit and len(p) > best_len:
                best, best_len = l, len(p)
    return best


def sources(tree):
    for top, dirs, files in os.walk(tree):
        dirs[:] = sorted(d for d in dirs if not d.startswith((".", "build")))
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.relpath(os.path.join(top, name), tree).replace(os.sep, "/")


def resolve(tree, rel, target, roots):
    """The tree file a quoted include names: beside the includer, then in the
    include folders, then from the tree's top (a path the build would not
    find is still an edge a reader sees); None for a header from outside the
    tree."""
    for base in [os.path.dirname(rel)] + roots + [""]:
        candidate = os.path.normpath(os.path.join(base, target)).replace(os.sep, "/")
        if not candidate.startswith("..") and os.path.isfile(os.path.join(tree, candidate)):
            return candidate
    return None


def find_cycle(graph):
    """One cycle of the folder graph as a list of folders, or None."""
    state = {}

    def visit(node, path):
        state[node] = "open"
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path)
                if found:
                    return found
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def main(argv):
    tree = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    layers, roots, known = read_table(os.path.join(tree, "docs", "architecture.md"))
    by_name = {l["name"]: l for l in layers}
    offences = []
    folder_edges = {}  # folder -> {folder: first "file:line" of such an include}
    for rel in sources(tree):
        own = layer_of(rel, layers)
        if own is None:
            offences.append("%s:1: in no layer of the table" % rel)
            continue
        with open(os.path.join(tree, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = resolve(tree, rel, m.group(1), roots)
                if target is None:
                    continue
                where = "%s:%d" % (rel, number)
                here, there = os.path.dirname(rel), os.path.dirname(target)
                if any(here == a and there == b for a, b in known):
                    continue
                if here != there:
                    folder_edges.setdefault(here, {}).setdefault(there, where)
                other = layer_of(target, layers)
                if other is None or other is own or "any" in own["may"]:
                    continue
                if other["name"] not in own["may"]:
                    offences.append("%s: %s (layer %s) includes %s (layer %s), which it may not"
                                    % (where, rel, own["name"], target, other["name"]))
    cycle = find_cycle({k: set(v) for k, v in folder_edges.items()})
    if cycle:
        steps = ["%s: %s -> %s" % (folder_edges[a][b], a, b) for a, b in zip(cycle, cycle[1:])]
        offences.append("folders include each other in a cycle:\n  " + "\n  ".join(steps))
    for o in offences:
        print(o)
    if offences:
        print("check-layers: %d offence(s) against the layer table of docs/architecture.md"
              % len(offences), file=sys.stderr)
        return 1
    print("check-layers: every include follows the layer table")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

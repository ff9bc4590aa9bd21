#!/usr/bin/python3
"""Describes a compound file as python3-olefile reads it, for the utilkit tests.

Prints JSON lines, sorted by path:
  {"path": "", "type": "root", "clsid": ..., "sector_size": ...}
  {"path": "a/b", "type": "storage", "clsid": ...}
  {"path": "a/b/c", "type": "stream", "size": ..., "sha256": ...}
and last a line {"rbtree": "ok"} or {"rbtree": "<first violation>"} that
checks every storage's sibling tree against the red-black rules and the
sibling order of the format (shorter names first, then upper-cased units).

olefile runs in its strict mode, so a structural defect it notices is an
error (exit status 1, the message on stderr), not a warning.
"""
import hashlib
import json
import sys

import olefile

# [MS-CFB] 2.6.1 colour flag values (olefile keeps the raw byte).
RED = 0
BLACK = 1


def cfb_key(name):
    return (len(name), name.upper())


def check_sibling_tree(ole, root_sid):
    """The first rule the tree under root_sid breaks, or None."""
    if root_sid == olefile.NOSTREAM:
        return None
    entries = ole.direntries
    if entries[root_sid].color != BLACK:
        return "sibling tree root %r is red" % entries[root_sid].name

    # Iterative walk: (sid, lower bound, upper bound, parent is red).
    black_heights = set()
    stack = [(root_sid, None, None, False, 0)]
    while stack:
        sid, low, high, parent_red, blacks = stack.pop()
        if sid == olefile.NOSTREAM:
            black_heights.add(blacks)
            continue
        entry = entries[sid]
        key = cfb_key(entry.name)
        if low is not None and not key > low:
            return "%r out of order" % entry.name
        if high is not None and not key < high:
            return "%r out of order" % entry.name
        red = entry.color == RED
        if red and parent_red:
            return "red %r has a red parent" % entry.name
        blacks += 0 if red else 1
        stack.append((entry.sid_left, low, key, red, blacks))
        stack.append((entry.sid_right, key, high, red, blacks))
    if len(black_heights) != 1:
        return "paths with different black counts %s" % sorted(black_heights)
    return None


def main():
    path = sys.argv[1]
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    lines = [{"path": "", "type": "root", "clsid": ole.root.clsid,
              "sector_size": ole.sector_size}]
    for parts in ole.listdir(streams=True, storages=True):
        name = "/".join(parts)
        kind = ole.get_type(parts)
        if kind == olefile.STGTY_STREAM:
            data = ole.openstream(parts).read()
            lines.append({"path": name, "type": "stream", "size": len(data),
                          "sha256": hashlib.sha256(data).hexdigest()})
        else:
            lines.append({"path": name, "type": "storage",
                          "clsid": ole.getclsid(parts)})
    lines.sort(key=lambda line: line["path"])

    problem = None
    for entry in ole.direntries:
        if entry is None or entry.entry_type not in (olefile.STGTY_ROOT,
                                                      olefile.STGTY_STORAGE):
            continue
        problem = check_sibling_tree(ole, entry.sid_child)
        if problem:
            break
    lines.append({"rbtree": problem or "ok"})
    for line in lines:
        print(json.dumps(line, sort_keys=True))


if __name__ == "__main__":
    main()

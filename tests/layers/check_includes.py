#!/usr/bin/env python3
"""Checks that every #include "..." under app/ and tools/ follows the layer
table of docs/architecture.md: a file may include its own folder and the
folders its row lists under "may include", nothing else. Prints one line per
offending include (file, line, include, both folders) and exits 1.

    check_includes.py SOURCE_DIR            check the tree
    check_includes.py --graph SOURCE_DIR    print the include graph by folder and its cycles
    check_includes.py --self-test           check that a wrong include is caught
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
TABLE_ROW = re.compile(r'^\|\s*`([^`]+)/`\s*\|[^|]*\|([^|]*)\|\s*$')
ALWAYS = ['utilkit/utilkit.h']  # the support library: every layer may use it


def read_layer_table(architecture_md):
    """{folder: set of folders it may include}, from the table's rows
    "| `folder/` | holds | may include |"; the last column names folders
    separated by commas, or a dash for none."""
    layers = {}
    with open(architecture_md, encoding='utf-8') as text:
        for line in text:
            row = TABLE_ROW.match(line.strip())
            if not row:
                continue
            folder = row.group(1)
            allowed = {name.strip().strip('`').rstrip('/') for name in row.group(2).split(',')}
            allowed.discard('')
            allowed.discard('—')
            allowed.discard('-')
            layers[folder] = allowed | {folder}
    return layers


def folder_of(path, layers):
    """The table folder that holds `path` (relative to the source tree): the
    longest folder that is a prefix of it."""
    best = None
    for folder in layers:
        if path.startswith(folder + '/') and (best is None or len(folder) > len(best)):
            best = folder
    return best


def resolve(include, including_file, root):
    """The included file relative to the tree, or None when no file of the
    tree is meant. Includes are written from app/ (or from tools/ inside
    tools/); a bare name may be a file beside the including one."""
    candidates = [os.path.join(os.path.dirname(including_file), include),
                  os.path.join('app', include), include]
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def folder_edges(root, layers):
    """{(from folder, to folder): number of includes} between different
    folders of the table."""
    edges = {}
    for path, _, include in includes_of(root, layers):
        target = resolve(include, path, root)
        if target is None:
            continue
        source, destination = folder_of(path, layers), folder_of(target, layers)
        if source and destination and source != destination:
            edges[(source, destination)] = edges.get((source, destination), 0) + 1
    return edges


def cycles(edges):
    """The folders that lie on a cycle of the graph, each cycle once."""
    graph = {}
    for source, destination in edges:
        graph.setdefault(source, set()).add(destination)
    found = []
    def walk(start, node, path):
        for following in sorted(graph.get(node, ())):
            if following == start:
                found.append(path + [start])
            elif following not in path and following > start:
                walk(start, following, path + [following])
    for start in sorted(graph):
        walk(start, start, [start])
    return found


def includes_of(root, layers):
    """(file, line, include) for every #include "..." under app/ and tools/."""
    for top in ('app', 'tools'):
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root)
                with open(os.path.join(root, path), encoding='utf-8', errors='replace') as text:
                    content = text.read()
                for match in INCLUDE.finditer(content):
                    yield path, content.count('\n', 0, match.start()) + 1, match.group(1)


def check(root):
    layers = read_layer_table(os.path.join(root, 'docs', 'architecture.md'))
    if not layers:
        return ['docs/architecture.md: no layer table found']
    faults = []
    for top in ('app', 'tools'):
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if not name.endswith(('.h', '.cpp')):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root)
                source = folder_of(path, layers)
                if source is None:
                    faults.append(f'{path}: its folder is not in the layer table')
                    continue
                with open(os.path.join(root, path), encoding='utf-8', errors='replace') as text:
                    content = text.read()
                for match in INCLUDE.finditer(content):
                    include = match.group(1)
                    line = content.count('\n', 0, match.start()) + 1
                    if include in ALWAYS:
                        continue
                    target = resolve(include, path, root)
                    if target is None:
                        faults.append(f'{path}:{line}: #include "{include}" names no file of the tree')
                        continue
                    destination = folder_of(target, layers)
                    if destination not in layers[source]:
                        faults.append(f'{path}:{line}: #include "{include}": {source}/ may not use '
                                      f'{destination}/')
    return faults


def self_test():
    """A small tree with one allowed and one wrong include: only the wrong
    one is reported."""
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), 'w', encoding='utf-8') as out:
                out.write(text)
        write('docs/architecture.md', '| folder | holds | may include |\n|---|---|---|\n'
              '| `app/model/` | data | — |\n| `app/measure/` | measures | `app/model/` |\n'
              '| `tools/` | cli | app/model, app/measure |\n')
        write('app/model/document.h', '#include "utilkit/utilkit.h"\n')
        write('app/model/undo.cpp', '#include "model/document.h"\n#include "measure/geometry.h"\n')
        write('app/measure/geometry.h', '#include "model/document.h"\n')
        write('tools/cli.cpp', '#include "measure/geometry.h"\n#include "cli.h"\n')
        write('tools/cli.h', '')
        faults = check(root)
    expected = ['app/model/undo.cpp:2: #include "measure/geometry.h": app/model/ may not use app/measure/']
    if faults != expected:
        print('self-test failed: expected', expected, 'got', faults)
        return 1
    print('self-test passed: the wrong include was the only one reported')
    return 0


def main(argv):
    if argv[1:] == ['--self-test']:
        return self_test()
    if len(argv) == 3 and argv[1] == '--graph':
        layers = read_layer_table(os.path.join(argv[2], 'docs', 'architecture.md'))
        edges = folder_edges(argv[2], layers)
        for (source, destination), count in sorted(edges.items()):
            print(f'{source:18} -> {destination:18} {count}')
        found = cycles(edges)
        print('cycles between folders:', '; '.join(' -> '.join(c) for c in found) if found else 'none')
        return 1 if found else 0
    if len(argv) != 2:
        print(__doc__)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} includes go against the layer table of docs/architecture.md')
        return 1
    print('every include follows the layer table of docs/architecture.md')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

"""Checks two rules of the viewer's layout.

usage: check_viewer_dependencies.py VIEWER_DIR

- No files depend on each other in a circle. A source file depends on
  another when it includes the other's header (the header of the same name)
  or calls or names a function that the other defines and some header of
  the viewer declares.
- In pipeline/ only the *_win.cpp files and pipeline_win.h include
  windows.h; the rest is portable and tested natively.
Prints each circle with its files and each file that breaks the second
rule; exits 1 if there is any.
"""
import os
import re
import sys

IDENTIFIER = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
INCLUDE = re.compile(r'^#include "([^"]+)\.h"', re.M)
# A definition starts at column 0: a return type, the name, its parameters
# and the opening brace on the same or the next line.
DEFINITION = re.compile(r"^[A-Za-z_][\w:<>*& ]*?\b([A-Za-z_]\w*)\([^;{]*\)\s*(?:const\s*)?\{", re.M)
WORD = re.compile(r"\b([A-Za-z_]\w*)\b")


def read(path):
    """The file's includes, and its code without comments and string texts."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    includes = INCLUDE.findall(text)
    return includes, re.sub(r'"(?:\\.|[^"\\])*"', '""', text)


def main(root):
    sources, headers = {}, {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            stem, ext = os.path.splitext(name)
            if ext == ".cpp":
                sources[stem] = read(path)
            elif ext == ".h":
                headers[stem] = read(path)

    declared = set()
    for _, text in headers.values():
        declared.update(IDENTIFIER.findall(text))
    definer = {}
    for stem, (_, text) in sources.items():
        for name in DEFINITION.findall(text):
            if name in declared:
                definer[name] = stem

    edges = {stem: set() for stem in sources}
    for stem, (includes, text) in sources.items():
        for header in includes:
            other = os.path.basename(header)
            if other in sources and other != stem:
                edges[stem].add(other)
        for word in set(WORD.findall(text)):
            other = definer.get(word)
            if other is not None and other != stem:
                edges[stem].add(other)

    win32 = []
    for folder, _, names in os.walk(os.path.join(root, "pipeline")):
        for name in sorted(names):
            if name.endswith("_win.cpp") or name == "pipeline_win.h":
                continue
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                if re.search(r"^#include <windows\.h>", f.read(), re.M):
                    win32.append(name)
    for name in win32:
        print("pipeline/%s includes windows.h but is not a *_win.cpp file" % name)

    circles = strongly_connected(edges)
    for circle in circles:
        print("circle:", " -> ".join(sorted(circle)))
        for a in sorted(circle):
            print("  %s depends on %s" % (a, ", ".join(sorted(edges[a] & set(circle)))))
    print("%d source files, %d circles" % (len(sources), len(circles)))
    return 1 if circles or win32 else 0


def strongly_connected(edges):
    """Tarjan's algorithm; returns the components of more than one file."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in edges[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                result.append(component)

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return result


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

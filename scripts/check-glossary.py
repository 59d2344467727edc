#!/usr/bin/env python3
"""Fails when docs/GLOSSARY.md does not name a unit under src/.

A unit is a header, src/<folder>/<Name>.h. The glossary names it in the section of
its folder ("### src/<folder>"): a row whose name column holds `Name` (or
`Name::member`), or whose file column holds `Name.h`; a file column may also name a
header of another folder from src/ ("mainwin/UsrMain.h"). A file column naming a
header that is not there fails too, so that the page follows the tree.

Usage: check-glossary.py SOURCE_DIR
"""
import os
import re
import sys

SECTION = re.compile(r"^###\s+src/(\S+)")
TICKED = re.compile(r"`([^`]+)`")


def split_row(line):
    """The cells of a table row, or None for a line that is not one."""
    line = line.strip()
    if not line.startswith("|") or set(line) <= set("|-: "):
        return None
    # An escaped bar ("{-fx\|-el}") belongs to its cell.
    cells = re.split(r"(?<!\\)\|", line.strip("|"))
    return [c.strip() for c in cells]


def named_headers(text):
    """The headers the page names (paths under src/), and those its file columns name."""
    named, files = set(), set()
    folder = None
    for line in text.splitlines():
        m = SECTION.match(line)
        if m:
            folder = m.group(1).rstrip("/")
            continue
        if line.startswith("#"):
            folder = None
            continue
        cells = split_row(line)
        if folder is None or cells is None or len(cells) < 3 or cells[0] == "name":
            continue
        for name in TICKED.findall(cells[0]):
            for part in name.split("::"):
                named.add(f"{folder}/{part}.h")
        for f in TICKED.findall(cells[-1]):
            if f.endswith(".h"):
                path = f if "/" in f else f"{folder}/{f}"
                files.add(path)
    return named | files, files


def headers(src):
    found = []
    for root, dirs, names in os.walk(src):
        dirs.sort()
        for n in sorted(names):
            if n.endswith(".h"):
                found.append(os.path.relpath(os.path.join(root, n), src))
    return found


def check(text, tree):
    """(headers the page does not name, file columns naming no header)."""
    named, files = named_headers(text)
    have = set(tree)
    return [h for h in tree if h not in named], sorted(f for f in files if f not in have)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = argv[1]
    with open(os.path.join(root, "docs", "GLOSSARY.md"), encoding="utf-8") as f:
        text = f.read()
    missing, stale = check(text, headers(os.path.join(root, "src")))
    for h in missing:
        print(f"docs/GLOSSARY.md does not name src/{h}: add a row under ### src/{os.path.dirname(h)}",
              file=sys.stderr)
    for f in stale:
        print(f"docs/GLOSSARY.md names src/{f}, which is not there", file=sys.stderr)
    return 1 if missing or stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

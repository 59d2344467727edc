#!/usr/bin/env python3
"""Writes <header>.gch.sum, the checksum ccache hashes in place of a precompiled header.

GCC's .gch is hundreds of megabytes and differs byte for byte between two builds of
the same headers, so ccache's own hash of it would cost seconds a unit and miss in
every other checkout. The sum is taken over what the header was made from instead:
its preprocessed text (every header it read, with their names and lines, and the
macros its flags define), run with the flags of the target's own source from
compile_commands.json (the header's command is not listed there). The build and
source folders are left out of the text, as ccache's base_dir does.

Usage: pch-sum.py BUILD_DIR GCH TARGET_SOURCE
"""
import hashlib
import json
import os
import shlex
import subprocess
import sys


def preprocess_command(args, source, header):
    """The compile command of the target's own source (which uses the header), turned
    into -E on the header's source."""
    out = []
    skip = False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg in ("-MD", "-MMD"):
            pass
        elif arg == "-c":
            out.append("-E")
        elif arg == source:
            # As CMake makes the header: its .cxx, which includes it.
            out += ["-x", "c++-header", header + ".cxx"]
        else:
            out.append(arg)
    return out


def main():
    build_dir, gch, source = (os.path.realpath(p) for p in sys.argv[1:4])
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    entry = next((e for e in entries if os.path.realpath(e["file"]) == source), None)
    if entry is None:
        sys.exit(f"pch-sum: no compile command for {source}")
    args = entry.get("arguments") or shlex.split(entry["command"])
    args = preprocess_command(args, entry["file"], gch[: -len(".gch")])
    text = subprocess.run(args, cwd=entry["directory"], check=True, stdout=subprocess.PIPE).stdout
    source_dir = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    for folder in (build_dir, source_dir):
        text = text.replace(folder.encode() + b"/", b"")
    with open(gch + ".sum", "w", encoding="ascii") as f:
        f.write(hashlib.sha256(text).hexdigest() + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks that every portable room includes only its own headers, those of the
rooms its library USES (directly or through them), res/ and the platform
interfaces (platform/*.h); and that the platform backends include nothing but
platform/ headers, except the process entries (main.cpp), which start a room.
The rooms and their USES lists are read from the kv_room(...) calls in
CMakeLists.txt. Prints each offending include; exits 1 when there is one."""

import os
import re
import sys

SOURCE_DIR = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(
    os.path.dirname(os.path.abspath(__file__)))
ALWAYS_ALLOWED = ("res/", "platform/")  # platform/*.h only; checked below
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def rooms():
    """{library: (folder, set of used libraries)}"""
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    found = {}
    for name, body in re.findall(r"kv_room\((\w+)(.*?)\)\n", text, re.S):
        words = body.replace("\n", " ").split()
        sources, uses, part = [], [], None
        for word in words:
            if word in ("SOURCES", "USES"):
                part = word
            elif part == "SOURCES":
                sources.append(word)
            elif part == "USES":
                uses.append(word)
        folders = {os.path.dirname(s) for s in sources if not s.startswith("$")}
        if len(folders) != 1:
            raise SystemExit("%s: sources from %s, expected one folder" % (name, sorted(folders)))
        found[name] = (folders.pop(), set(uses))
    return found


def closure(name, table, seen=None):
    seen = set() if seen is None else seen
    for used in table.get(name, ("", set()))[1]:
        if used not in seen:
            seen.add(used)
            closure(used, table, seen)
    return seen


def main():
    table = rooms()
    by_folder = {folder: name for name, (folder, _) in table.items()}
    faults = []
    for name, (folder, _) in table.items():
        allowed = {table[u][0] for u in closure(name, table) if u in table} | {folder}
        directory = os.path.join(SOURCE_DIR, folder)
        for entry in sorted(os.listdir(directory)):
            if not entry.endswith((".cpp", ".h")):
                continue
            path = os.path.join(directory, entry)
            with open(path, encoding="utf-8") as f:
                for included in INCLUDE.findall(f.read()):
                    target = os.path.dirname(included)
                    if included.startswith("res/") or target == "platform":
                        continue
                    if target in allowed:
                        continue
                    if target in by_folder or included.startswith("platform/"):
                        faults.append("%s/%s includes %s, outside what %s uses"
                                      % (folder, entry, included, name))
    for backend in ("platform/linux", "platform/win32"):
        for folder, _, files in os.walk(os.path.join(SOURCE_DIR, backend)):
            for entry in sorted(files):
                if not entry.endswith((".cpp", ".h")) or entry == "main.cpp":
                    continue
                path = os.path.join(folder, entry)
                with open(path, encoding="utf-8") as f:
                    for included in INCLUDE.findall(f.read()):
                        if not included.startswith("platform/"):
                            faults.append("%s includes %s: a backend includes only platform/"
                                          % (os.path.relpath(path, SOURCE_DIR), included))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

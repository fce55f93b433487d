#!/usr/bin/env python3
"""The layers point down: base < recorder < media < ui < programs.

Reads every source's quoted #include lines and every CMakeLists.txt's
target_link_libraries calls, and fails when a layer includes a header of a
higher one or links a library defined in a higher one. Besides the order:

- com/ (the COM pointer) and suite/ (the messages the programs and DLLs share)
  hold no code of a layer and sit at the bottom beside base/.
- media/ takes nothing of recorder/: of its own folders, an engine
  (media/<engine>) takes only media/common, media/dshow, media/kit and its own
  folder; those three take one another.
- outside/ (the stand-ins for the libraries the programs load) may use any
  layer; only the programs may use outside/.
- tests/, tools/ and sim/ are not a layer of the product and may use any.
- An engine may bind another engine's DLL through its ordinal import
  (kx_ordinal_import), as a host does: that loads the DLL, it takes none of
  its code or headers.

Usage: layers.py ROOT [--summary]. --summary also prints how many includes go
from each folder to each other one.
"""
import os
import re
import sys
from collections import Counter

BOTTOM = {"base", "com", "suite"}
ORDER = {"base": 0, "recorder": 1, "media": 2, "ui": 3, "programs": 4}
PROGRAMS = {"client", "control", "viewer", "usbreader", "alarmcentre", "clocksetter", "converter"}
MEDIA_SHARED = {"common", "dshow", "kit"}
FREE = {"outside", "tests", "tools", "sim"}   # may use any layer
SKIP_DIRS = {".git", "build", "strings"}
SOURCE_EXT = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".rc")

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
DEFINE = re.compile(r"\b(?:add_library|add_executable|kx_ordinal_import|kx_gtest|kx_fuzzer)\s*\(\s*([A-Za-z0-9_.+-]+)")
LINK = re.compile(r"\btarget_link_libraries\s*\(([^)]*)\)", re.S)
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}


def place(rel):
    """(layer, folder) of a path from the root: layer is a name of ORDER, one
    of FREE, or None outside the layered tree; folder is what media's rule
    looks at (media/<name>) or the top folder."""
    parts = rel.replace("\\", "/").split("/")
    top = parts[0]
    if top in BOTTOM:
        return "base", top
    if top in ORDER:
        if top == "media" and len(parts) >= 2:
            return "media", "media/" + parts[1]
        return top, top
    if top in PROGRAMS:
        return "programs", top
    if top in FREE:
        return top, top
    return None, top


def allowed(src, dst):
    """Whether a file placed at src may use one placed at dst."""
    (sl, sf), (dl, df) = src, dst
    if sl is None or dl is None or sl in FREE:
        return True
    if dl in FREE:
        return dl == "outside" and sl == "programs"
    if sl == "media" and dl != "base":
        if dl != "media":
            return False
        own = sf.split("/")[1] if "/" in sf else ""
        theirs = df.split("/")[1] if "/" in df else ""
        return theirs in MEDIA_SHARED or theirs == own
    return ORDER[dl] <= ORDER[sl]


def walk(root):
    for d, dirs, files in os.walk(root):
        dirs[:] = sorted(x for x in dirs if x not in SKIP_DIRS and not x.startswith("build"))
        for f in sorted(files):
            yield os.path.relpath(os.path.join(d, f), root)


def read(root, rel):
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as fh:
        return fh.read()


def strip_cmake_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = os.path.abspath(argv[1])
    summary = "--summary" in argv[2:]
    files = list(walk(root))
    faults = []
    counts = Counter()

    for rel in files:
        if not rel.endswith(SOURCE_EXT):
            continue
        src = place(rel)
        for header in INCLUDE.findall(read(root, rel)):
            if "/" not in header:
                continue   # beside the source
            dst = place(header)
            if dst[0] is None:
                continue   # a system or generated header
            counts[(src[1], dst[1])] += 1
            if not allowed(src, dst):
                faults.append(f"{rel}: includes {header}")

    # Where each target is defined, then who links it.
    lists = [rel for rel in files if os.path.basename(rel) == "CMakeLists.txt"]
    defined = {}
    for rel in lists:
        for name in DEFINE.findall(strip_cmake_comments(read(root, rel))):
            defined.setdefault(name, os.path.dirname(rel))
    ordinal = set()
    for rel in lists:
        ordinal.update(re.findall(r"\bkx_ordinal_import\s*\(\s*([A-Za-z0-9_.+-]+)", strip_cmake_comments(read(root, rel))))
    links = 0
    for rel in lists:
        here = os.path.dirname(rel)
        for body in LINK.findall(strip_cmake_comments(read(root, rel))):
            words = body.split()
            if not words or "$" in words[0]:
                continue
            target = words[0]
            src = place(defined.get(target, here))
            for lib in words[1:]:
                if lib in KEYWORDS or lib not in defined:
                    continue   # the platform's and the toolchain's libraries
                links += 1
                dst = place(defined[lib])
                if lib in ordinal and src[0] == dst[0] == "media":
                    continue
                if not allowed(src, dst):
                    faults.append(f"{rel}: {target} links {lib} (defined in {defined[lib]}/)")

    if summary:
        print("includes from folder to folder (each folder's own left out):")
        for (s, d), n in sorted(counts.items()):
            if s != d:
                print(f"  {s:>16} -> {d:<16} {n}")
    checked = sum(counts.values())
    if faults:
        print(f"a layer uses a higher one ({len(faults)} of {checked} includes and {links} links):")
        for f in faults:
            print("  " + f)
        return 1
    print(f"layers point down: {checked} includes and {links} links checked")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

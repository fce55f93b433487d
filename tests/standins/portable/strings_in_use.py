#!/usr/bin/env python3
"""Every text id Korvex's sources name is in the English string file, once.

A missing id shows the raw id to the operator; an id written twice in the
section means two edits disagree about a text.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
lng = root / "outside/language/strings/English.lng"

section, ids, twice = None, set(), []
for line in lng.read_text(encoding="utf-8").splitlines():
    line = line.strip()
    if not line or line.startswith(";"):
        continue
    if line.startswith("["):
        section = line.strip("[]")
        continue
    if section == "Korvex" and "=" in line:
        key = line.split("=", 1)[0].strip()
        if key in ids:
            twice.append(key)
        ids.add(key)

# A literal followed by "+" is the stem of numbered ids built at run time.
literal = re.compile(r'"((?:IDM|IDS|ID|BOX)_[A-Z0-9_]+|IDOK\d*|IDCANCEL\d*)"(?!\s*\+)')
missing = {}
for src in sorted((root / "client").rglob("*")):
    if src.suffix not in (".cpp", ".h"):
        continue
    for m in literal.finditer(src.read_text(encoding="utf-8", errors="replace")):
        if m.group(1) not in ids:
            missing.setdefault(m.group(1), src.relative_to(root))

for key in twice:
    print(f"written twice in [Korvex]: {key}")
for key, src in sorted(missing.items()):
    print(f"not in [Korvex]: {key} (used in {src})")
sys.exit(1 if twice or missing else 0)

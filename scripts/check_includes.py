#!/usr/bin/env python3
"""Checks every project #include against what the including folder's README allows.

Every folder holding .cpp or .h files has a README.md with a sentence that starts with
"May include" or "Includes". The project paths named there (words with a slash that name
a folder or file of the tree, like platform/engine or tests/platform_storage/temp_folder.h)
are what the folder's code may include, besides its own folder and everything below it.
The sentence ends at its full stop; words after "never", "nothing" or "not" are
exclusions and allow nothing. Library headers (#include <...>) are not checked.

Usage: check_includes.py [ROOT]; prints each breach and exits 1 when there is one.
"""

import os
import re
import sys

CODE_ROOTS = ["app", "backend", "engine", "online", "platform", "server", "tools", "tests", "fuzz"]
SOURCE_SUFFIXES = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
# The sentence opener; the rule runs to a full stop followed by a space/end of text.
RULE = re.compile(r"\b((?i:may include)|Includes)\b(.*?)(?:\.(?=\s|$)|$)", re.S)
STOP_WORDS = re.compile(r"\b(never|nothing|not)\b", re.I)
PATH_WORD = re.compile(r"[A-Za-z0-9_.\-]+(?:/[A-Za-z0-9_.\-]*)+")


def code_folders(root):
    for top in CODE_ROOTS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            if any(f.endswith(SOURCE_SUFFIXES) for f in files):
                yield os.path.relpath(folder, root), sorted(
                    f for f in files if f.endswith(SOURCE_SUFFIXES))


def allowed_paths(root, folder):
    """The include prefixes the folder's README allows, or an error text."""
    readme = os.path.join(root, folder, "README.md")
    if not os.path.isfile(readme):
        return None, f"{folder}/ has code but no README.md saying what it may include"
    with open(readme, encoding="utf-8") as f:
        # Markdown wraps lines; a paragraph is one sentence stream.
        text = " ".join(f.read().split())
    rules = [m.group(2) for m in RULE.finditer(text)]
    if not rules:
        return None, (f"{folder}/README.md has no sentence starting with "
                      f"\"May include\" or \"Includes\"")
    allowed = []
    for rule in rules:
        stop = STOP_WORDS.search(rule)
        if stop:
            rule = rule[:stop.start()]
        for word in PATH_WORD.findall(rule.replace("`", " ")):
            path = word.rstrip(".,;:)")
            if os.path.isdir(os.path.join(root, path)):
                allowed.append(path.rstrip("/") + "/")
            elif os.path.isfile(os.path.join(root, path)):
                allowed.append(path)
    return allowed, None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    for folder, files in code_folders(root):
        allowed, error = allowed_paths(root, folder)
        if error:
            problems.append(error)
            continue
        own = folder + "/"
        for name in files:
            source = os.path.join(folder, name)
            with open(os.path.join(root, source), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if not os.path.isfile(os.path.join(root, target)):
                        # A quoted include the tree does not hold (a generated or library
                        # header); nothing to check against the layers.
                        continue
                    if target.startswith(own) or any(
                            target == a or (a.endswith("/") and target.startswith(a))
                            for a in allowed):
                        continue
                    problems.append(f"{source}:{number}: includes {target}, which "
                                    f"{folder}/README.md does not allow")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include rule breach(es)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

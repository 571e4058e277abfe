#!/usr/bin/env python3
"""Checks the include rules of ARCHITECTURE.md: every folder under src/ has a floor, and a file may
include only its own folder and folders on lower floors, so no arrow runs back up. A folder's ui/
is a floor of its own, above everything its windows use. A folder missing from the table fails the
check: a new folder gets its floor here and in ARCHITECTURE.md."""
import os
import re
import sys

FLOORS = {
    # velor_core: logic without widgets
    "common": 0,
    "storage": 1,
    "content": 2, "registry": 2, "backup": 2, "profile": 2,
    "capture": 3, "scoring": 3, "shell": 3,
    "interpretation": 4, "isolation": 4,
    # velor_update (Qt Network), velor_readers, velor_report (Qt Gui)
    "update": 2,
    "reader": 5,
    "report": 5,
    # velor_gui: the widget kit, then the windows
    "widgetkit": 6,
    "isolation/ui": 7, "registry/ui": 7, "report/ui": 7, "update/ui": 7,
    "backup/ui": 8, "capture/ui": 8, "profile/ui": 8, "scoring/ui": 8,
    "shell/ui": 9,
    # the programs' own folders
    "cli": 10,
}
# Logic folders that must not reach the libraries above velor_core, whatever their floors.
CORE = {"common", "storage", "content", "registry", "backup", "profile", "capture", "scoring", "shell",
        "interpretation", "isolation"}
ABOVE_CORE = {"update", "reader", "report", "widgetkit"}


def folder_of(path):
    parts = path.split("/")
    if len(parts) >= 3 and parts[1] == "ui":
        return parts[0] + "/ui"
    return parts[0]


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    problems = []
    for directory, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(directory, name)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            source = folder_of(rel)
            if source not in FLOORS:
                problems.append(f"src/{rel}: folder {source} has no floor in scripts/check-includes.py")
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not m or "/" not in m.group(1):
                        continue
                    target = folder_of(m.group(1))
                    if target == source:
                        continue
                    if target not in FLOORS:
                        problems.append(f"src/{rel}:{number}: includes {m.group(1)} of an unknown folder")
                    elif target.endswith("/ui") and not source.endswith("/ui") and source not in ("cli",):
                        problems.append(f"src/{rel}:{number}: logic includes a window: {m.group(1)}")
                    elif source in CORE and (target in ABOVE_CORE or target.endswith("/ui")):
                        problems.append(f"src/{rel}:{number}: core logic includes {m.group(1)} of {target}")
                    elif FLOORS[target] >= FLOORS[source]:
                        problems.append(f"src/{rel}:{number}: {source} (floor {FLOORS[source]}) includes "
                                        f"{m.group(1)} of {target} (floor {FLOORS[target]}): an arrow back up")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) break the rules of ARCHITECTURE.md", file=sys.stderr)
        return 1
    print("include rules hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails when a file includes a layer above its own, or a service's insides.

The layers, from the bottom: the engine (platform/, one folder per service),
the game (game/), the programs (app/). The engine never includes the game or
the programs, and the game never includes the programs. Inside the engine a
service includes only the services it is built on (SERVICES below, the same
order platform/CMakeLists.txt links them in) and what those are built on.

The novice player's mind (MIND) decides from one look at the screen: it
includes only the view it is handed and the standard library, so that no
later edit can let it peek at the scene.

A service's inner headers (INTERNAL) are for its own folder; tests and
benchmarks that measure those insides are named in INSIDE_READERS.

Usage: check-layers.py [ROOT]   (the repository by default)
Prints one "file:line: why" per fault and exits 1 when there is any.
"""

import os
import re
import sys

# Each service and the services it is built directly on.
SERVICES = {
    "core": [],
    "scene": ["core"],
    "prefs": ["core"],
    "input": ["core"],
    "physics": ["core"],
    "system": ["core"],
    "nav": ["core", "physics"],
    "anim": ["core", "scene"],
    "ui": ["core", "input", "anim"],
    "services": ["core", "prefs", "ui"],
    "render": ["core", "scene", "physics", "anim", "ui"],
    "audio": ["core", "render"],
    "window": ["core", "input", "ui"],
}

# Headers that only their own service's folder may include. A folder entry
# ending in "/" covers every header in it but those listed as its public ones.
INTERNAL = {
    "platform/scene/": "scene",
    "platform/physics/bullet_body.h": "physics",
    "platform/render/gl/": "render",
}
PUBLIC_IN_INTERNAL_FOLDER = {
    "platform/scene/scene_file.h",
    "platform/scene/yaml_read.h",
    "platform/render/gl/gl.h",
    "platform/render/gl/scene_renderer.h",
    "platform/render/gl/ui_renderer.h",
    "platform/render/gl/shape_rules.h",
}
# Test and benchmark files that look inside a service on purpose.
INSIDE_READERS = {
    "tests/scene/yaml_tree_test.cpp": {"platform/scene/yaml_tree.h"},
    "bench/physics_bench.cpp": {"platform/physics/bullet_body.h"},
    "tests/render/shader_dialect_test.cpp": {"platform/render/gl/shaders.h"},
}

# The novice's mind and what it may include.
MIND = {"app/novice.h", "app/novice.cpp"}
MIND_SEES = {"app/novice_view.h", "app/novice.h"}

CHECKED = ("platform", "game", "app", "tests", "bench", "fuzz")
SOURCE = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# A header from a path in angle brackets (the standard library's have none).
ANGLE_PATH = re.compile(r'^\s*#\s*include\s*<([^>]*/[^>]*)>')


def below(service):
    """Every service `service` may include, itself among them."""
    seen, todo = set(), [service]
    while todo:
        s = todo.pop()
        if s not in seen:
            seen.add(s)
            todo.extend(SERVICES[s])
    return seen


def layer_of(path):
    """("platform", service), ("game", None), ("app", None) or (other top folder, None)."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2:
        return "platform", parts[1]
    return parts[0], None


def internal_owner(header):
    if header in INTERNAL:
        return INTERNAL[header]
    for prefix, owner in INTERNAL.items():
        if prefix.endswith("/") and header.startswith(prefix) and header not in PUBLIC_IN_INTERNAL_FOLDER:
            return owner
    return None


def faults_of(rel, header):
    if rel in MIND and header not in MIND_SEES:
        return f"the novice's mind includes {header}; it sees only app/novice_view.h"
    top, service = layer_of(rel)
    to_top, to_service = layer_of(header)
    if top == "platform" and to_top in ("game", "app"):
        return f"the engine includes {header}; the engine never knows the {to_top}"
    if top == "game" and to_top == "app":
        return f"the game includes {header}; the game never knows the programs"
    if top == "platform" and to_top == "platform":
        if service not in SERVICES:
            return f"platform/{service}/ is no service in the layer table of tools/check-layers.py"
        if to_service not in SERVICES:
            return f"{header} is in platform/{to_service}/, no service in the layer table"
        if to_service not in below(service):
            return f"{service} includes {header}, but {to_service} is not below {service}"
    owner = internal_owner(header)
    if owner and not (top == "platform" and service == owner) and header not in INSIDE_READERS.get(rel, ()):
        return f"{header} is inside the {owner} service; include its public headers instead"
    return None


def check(root):
    faults = []
    for top in CHECKED:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line) or (ANGLE_PATH.match(line) if rel in MIND else None)
                        if m:
                            why = faults_of(rel, m.group(1))
                            if why:
                                faults.append(f"{rel}:{number}: {why}")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if not os.path.isdir(os.path.join(root, "platform")):
        print(f"check-layers: {root} has no platform/ folder", file=sys.stderr)
        return 2
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check-layers: {len(faults)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

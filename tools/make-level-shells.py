#!/usr/bin/env python3
"""Writes content/scenes/Level01.yaml to Level40.yaml, each holding the
in-level shell (content/prefabs/LevelShell.yaml) and nothing else yet.

A level file that already holds more than the shell is left alone, so
running this again never undoes a designer's work.

    ./tools/make-level-shells.py
"""
from pathlib import Path

MISSIONS = 40
SCENES = Path(__file__).resolve().parent.parent / "content" / "scenes"
MARKER = "# Written by tools/make-level-shells.py"


def shell(mission: int) -> str:
    name = f"Level{mission:02d}"
    return (
        f"{MARKER}; replace this line once the level holds more\n"
        f"# than the shell. Mission {mission}, build index {mission + 1}.\n"
        f"scene: {name}\n"
        "objects:\n"
        "  - prefab: prefabs/LevelShell.yaml\n"
    )


def main() -> None:
    SCENES.mkdir(parents=True, exist_ok=True)
    for mission in range(1, MISSIONS + 1):
        path = SCENES / f"Level{mission:02d}.yaml"
        if path.exists() and not path.read_text().startswith(MARKER):
            print(f"kept {path.name}: it holds more than the shell")
            continue
        path.write_text(shell(mission))


if __name__ == "__main__":
    main()

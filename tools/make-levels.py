#!/usr/bin/env python3
"""Writes content/scenes/Level01.yaml to Level40.yaml from tools/levels.yaml.

    ./tools/make-levels.py          write every level (hand-edited ones kept)
    ./tools/make-levels.py --check  exit 1 when a committed level differs

The same list always gives the same files: every random choice comes from
the level's own seed. A level file holding a line that reads exactly
"# edited by hand" belongs to a designer and is never overwritten (nor
compared by --check).

The counter labels of each level, and the counts its prey must reach, are
read from game/animals/level_objectives.h, so the scenes cannot drift from
the game's table; a list whose prey cannot meet its level's objective with
one animal to spare is refused.
"""
import math
import random
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LIST = ROOT / "tools" / "levels.yaml"
SCENES = ROOT / "content" / "scenes"
OBJECTIVES = ROOT / "game" / "animals" / "level_objectives.h"
HAND_MARKER = "# edited by hand"

# Object name -> (prefab, kill counter or None).
SPECIES = {
    "Stag": ("Stag", "Stag"),
    "Zebra": ("Zebra", "Zebra"),
    "Zebra1": ("Zebra", "Zebra"),
    "Cow": ("Cow", "Cow"),
    "Boar": ("Boar", None),
    "Hyna": ("Hyena", "Hyena"),
    "Giraffe": ("Giraffe", "Giraffe"),
    "Gazelle": ("Gazelle", None),
    "Pig": ("Pig", "Pig"),
    "Rabbit": ("Rabbit", "Rabbit"),
    "Rabbit1": ("Rabbit", "Rabbit"),
    "Deer": ("Deer", "Deer"),
    "Deer1": ("Deer", "Deer"),
    "Dear": ("Deer", "Deer"),
    "Fox": ("Fox", "Fox"),
    "Fox1": ("Fox", "Fox"),
    "Sheep": ("Sheep", "Sheep"),
    "Sheep1": ("Sheep", "Sheep"),
    "Goat": ("Goat", "Goat"),
    "Goat1": ("Goat", "Goat"),
    "Rhino": ("Rhino", "Rhino"),
    "Rhino1": ("Rhino", "Rhino"),
    "Elephant": ("Elephant", "Elephant"),
    "ElephantChild": ("Elephant", "Elephant"),
    "Buffalo": ("Buffalo", "Buffalo"),
}

# Kill counter -> (label object under "Counters", AnimalController field).
LABELS = {
    "Deer": ("Deer", "deerTextCounter"),
    "Stag": ("Stag", "stagTextCounter"),
    "Zebra": ("Zebra", "zebraTextCounter"),
    "Cow": ("Cow", "cowTextCounter"),
    "Fox": ("Fox", "foxTextCounter"),
    "Rabbit": ("Rabbit", "rabbitTextCounter"),
    "Hyena": ("Hyena", "hyenatextCounter"),
    "Giraffe": ("Giraffe", "giraffeTextCounter"),
    "Pig": ("Pig", "pigTextCounter"),
    "Sheep": ("Sheep", "sheepTextCounter"),
    "Goat": ("Goat", "goatTextCounter"),
    "Rhino": ("Rhino", "rhinoTextCounter"),
    "Elephant": ("Elephant", "elephantTextCounter"),
    "Buffalo": ("Buffalo", "buffaloTextCounter"),
}

CELL = 5.0  # metres between terrain samples
RIVER_HALF_WIDTH = 6.0
ROUTE_BOX = 3.0  # edge of the route and patrol volumes

# Scenery words of the list -> the slot under "Scenery" that holds the prop.
SCENERY = {
    "cableway2": "Cableway",
    "cableway3": "Cableway",
    "elevator": "Shaft",
    "cave": "Cave",
    "bats": "Roost",
    "shrine": "Shrine",
    "stream": "Stream",
}
# Slots drawn only for the levels that fill them, after the trees and rocks
# (from a random sequence of their own, so the rest of a level stays put).
EXTRA_SLOTS = ("Cave", "Roost", "Shrine")
STATION_GAP = 24.0  # metres between the cableway prefab's stations
PLINTH_DEPTH = 2.2  # how far the prefab's platforms reach down
PLATFORM_RISE = 0.25  # a platform's top over the highest ground under it
# The sun's colour in prefabs/World.yaml: a cave's fade returns to it.
SUN_COLOUR = (1, 0.96, 0.88, 1)
# The sky's colour in prefabs/World.yaml: where a cave's fade brightens back to.
SKY_TINT = (0.42, 0.62, 0.88, 1)
# The horizon of a clear sky, for a clear level's cave fade.
CLEAR_HAZE = (0.7, 0.8, 0.92, 1)


class LevelError(Exception):
    pass


# ---------------------------------------------------------------- reading


def parse_list(text):
    """The list: one `LevelNN: {key: value, ...}` per line, # comments."""
    levels = {}
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        m = re.fullmatch(r"(Level\d\d):\s*\{(.*)\}", line)
        if not m:
            raise LevelError(f"{LIST.name}:{number}: expected 'LevelNN: {{key: value, ...}}'")
        entry = {}
        for item in m.group(2).split(","):
            key, sep, value = item.partition(":")
            if not sep:
                raise LevelError(f"{LIST.name}:{number}: '{item.strip()}' is no 'key: value'")
            entry[key.strip()] = value.strip()
        levels[m.group(1)] = (number, entry)
    return levels


def parse_objectives(text):
    """scene -> (label kills in writing order, [(kill, at least, at most)])."""
    table = {}
    pattern = r'LevelObjective\{"(Level\d\d)",\s*\{([^}]*)\},\s*\{([^}]*)\}\}'
    for scene, labels, goals in re.findall(pattern, text):
        kills = [k.strip() for k in labels.split(",") if k.strip()]
        parsed = []
        for kind, kill, n in re.findall(r"(least|most)\((\w+),\s*(\d+)\)", goals):
            parsed.append((kill, int(n), None) if kind == "least" else (kill, 0, int(n)))
        table[scene] = (kills, parsed)
    return table


def animal_names(value, where):
    names = []
    for word in value.split():
        name, _, count = word.partition("*")
        if name not in SPECIES:
            raise LevelError(f"{where}: no species named '{name}'")
        names += [name] * (int(count) if count else 1)
    return names


def level_config(scene, number, entry, objectives):
    where = f"{LIST.name}:{number} ({scene})"
    try:
        reach = entry.get("reach", "30-60").split("-")
        water = entry["water"].split()
        cfg = {
            "seed": int(entry["seed"]),
            "size": float(entry["size"]),
            "hills": float(entry["hills"]),
            "wave": float(entry.get("wave", 120)),
            "trees": int(entry["trees"]),
            "rocks": int(entry["rocks"]),
            "crocs": int(entry["crocs"]),
            "reach": (float(reach[0]), float(reach[1])),
            "herd": float(entry.get("herd", 0)),
            "prey": animal_names(entry["prey"], where),
            "decoys": animal_names(entry.get("decoys", ""), where),
            "scenery": entry.get("scenery", "").split(),
            "fog": [float(v) for v in entry["fog"].split()] if "fog" in entry else None,
        }
    except (KeyError, ValueError, IndexError) as e:
        raise LevelError(f"{where}: missing or malformed {e}")
    if water[0] == "lake" and len(water) == 2 and water[1] in ("NE", "NW", "SE", "SW"):
        cfg["water"] = ("lake", water[1])
    elif water[0] == "river" and len(water) == 3 and water[1] in ("NS", "EW"):
        cfg["water"] = ("river", water[1], float(water[2]))
    else:
        raise LevelError(f"{where}: water is 'lake NE|NW|SE|SW' or 'river NS|EW offset'")
    if cfg["wave"] < 60 * cfg["hills"]:
        raise LevelError(f"{where}: hills this steep leave the player off the ground; make wave at least 60 x hills")
    slots = [SCENERY.get(word) for word in cfg["scenery"]]
    for word, slot in zip(cfg["scenery"], slots):
        if slot is None:
            raise LevelError(f"{where}: scenery '{word}' is none of {', '.join(SCENERY)}")
    if len(set(slots)) != len(slots):
        raise LevelError(f"{where}: scenery lists two props for one slot")
    if cfg["fog"] is not None and (len(cfg["fog"]) != 4 or not 0 < cfg["fog"][0] < 0.1):
        raise LevelError(f"{where}: fog is 'density red green blue', density above 0 and below 0.1")
    if not 1 <= cfg["crocs"] <= 4:
        raise LevelError(f"{where}: crocs must be 1 to 4")
    if scene not in objectives:
        raise LevelError(f"{where}: {OBJECTIVES.name} has no objective for {scene}")
    labels, goals = objectives[scene]
    counted = {}
    for name in cfg["prey"]:
        counted[SPECIES[name][1]] = counted.get(SPECIES[name][1], 0) + 1
    for kill, least, most in goals:
        have = counted.get(kill, 0)
        if most is None and have < least + 1:
            raise LevelError(f"{where}: the objective needs {least} {kill}; place at least {least + 1}")
        if most is not None and have <= most:
            raise LevelError(f"{where}: {kill} is capped at {most}; place more so the cap matters")
    goal_kills = {kill for kill, _, _ in goals}
    for name in cfg["decoys"]:
        if SPECIES[name][1] in goal_kills:
            raise LevelError(f"{where}: decoy '{name}' counts for the objective; list it as prey")
    cfg["labels"] = labels
    return cfg


# ---------------------------------------------------------------- terrain


class Terrain:
    """The engine's "hills" generator and its triangle split, so that what
    is placed here stands on the ground the game builds."""

    def __init__(self, size, amplitude, wavelength, seed):
        self.size = size
        self.n = int(round(size / CELL)) + 1
        self.origin = -size / 2
        mask = 0xFFFFFFFF
        state = (seed * 2654435761 + 1013904223) & mask

        def nxt():
            nonlocal state
            state = (state * 1664525 + 1013904223) & mask
            return (state >> 8) / float(1 << 24)

        waves = []
        for k in range(3):
            a = 2 * math.pi * nxt()
            waves.append((math.cos(a), math.sin(a), 2 * math.pi * nxt(), max(1e-3, wavelength) / (1 << k), 1.0 / (1 << k)))
        weights = sum(w[4] for w in waves)
        cell = size / (self.n - 1)
        self.cell = cell
        self.h = []
        for z in range(self.n):
            for x in range(self.n):
                px, pz = x * cell, z * cell
                h = sum(w[4] * math.sin(2 * math.pi * (w[0] * px + w[1] * pz) / w[3] + w[2]) for w in waves)
                self.h.append(amplitude * h / weights)

    def height(self, wx, wz):
        n = self.n
        fx = min(max((wx - self.origin) / self.cell, 0.0), n - 1.0)
        fz = min(max((wz - self.origin) / self.cell, 0.0), n - 1.0)
        x, z = min(int(fx), n - 2), min(int(fz), n - 2)
        u, v = fx - x, fz - z

        def at(i, j):
            return self.h[j * n + i]

        if u + v <= 1:
            return at(x, z) + (at(x + 1, z) - at(x, z)) * u + (at(x, z + 1) - at(x, z)) * v
        return at(x + 1, z + 1) + (at(x, z + 1) - at(x + 1, z + 1)) * (1 - u) + (at(x + 1, z) - at(x + 1, z + 1)) * (1 - v)

    def span(self, x0, x1, z0, z1):
        """Lowest and highest ground over a rectangle."""
        hs = []
        steps = max(2, int((x1 - x0) / 2) + 1), max(2, int((z1 - z0) / 2) + 1)
        for i in range(steps[0]):
            for j in range(steps[1]):
                hs.append(self.height(x0 + (x1 - x0) * i / (steps[0] - 1), z0 + (z1 - z0) * j / (steps[1] - 1)))
        return min(hs), max(hs)


# ---------------------------------------------------------------- layout


def water_rect(cfg):
    s = cfg["size"] / 2
    if cfg["water"][0] == "lake":
        w, d, margin = round(cfg["size"] * 0.26), round(cfg["size"] * 0.2), 12
        corner = cfg["water"][1]
        x1 = s - margin if "E" in corner else -s + margin + w
        z1 = s - margin if "N" in corner else -s + margin + d
        return (x1 - w, x1, z1 - d, z1)
    _, axis, at = cfg["water"]
    if axis == "NS":
        return (at - RIVER_HALF_WIDTH, at + RIVER_HALF_WIDTH, -s, s)
    return (-s, s, at - RIVER_HALF_WIDTH, at + RIVER_HALF_WIDTH)


def near_water(rect, x, z, margin):
    x0, x1, z0, z1 = rect
    return x0 - margin <= x <= x1 + margin and z0 - margin <= z <= z1 + margin


def far_from(points, x, z, gap):
    return all((x - px) ** 2 + (z - pz) ** 2 >= gap * gap for px, pz in points)


def player_spot(cfg, rect):
    s = cfg["size"] / 2
    inset = s - 25 if cfg["reach"][1] > 70 else s * 0.55
    if cfg["water"][0] == "lake":
        corner = cfg["water"][1]
        return (inset if "W" in corner else -inset, inset if "S" in corner else -inset)
    _, axis, at = cfg["water"]
    # On the wider bank, near its outer edge.
    side = -1 if at > 0 else 1
    if axis == "NS":
        return (side * inset, -s * 0.3)
    return (-s * 0.3, side * inset)


def layout(scene, cfg):
    rng = random.Random(cfg["seed"])
    s = cfg["size"] / 2
    rect = water_rect(cfg)
    px, pz = player_spot(cfg, rect)

    def inside(x, z, margin):
        return -s + margin <= x <= s - margin and -s + margin <= z <= s - margin

    starts, points, herds = [], [], []
    lo, hi = cfg["reach"]
    # A herd keeps the prey of a long objective together, so each kill is
    # followed by a short run to the next: its middle lies between the
    # player and the centre of the map.
    herd = cfg["herd"]
    toward = math.atan2(-px, -pz)
    hx, hz = px + (lo + hi) / 2 * math.sin(toward), pz + (lo + hi) / 2 * math.cos(toward)
    for name in cfg["prey"] + cfg["decoys"]:
        for attempt in range(4000):
            gap = 7 if attempt < 2000 else 5
            a = 2 * math.pi * rng.random()
            if herd:
                d = herd * math.sqrt(rng.random())
                x, z = hx + d * math.sin(a), hz + d * math.cos(a)
                if not lo + 3 <= math.hypot(x - px, z - pz) <= hi:
                    continue
            else:
                d = lo + 3 + (hi - lo - 3) * rng.random()
                x, z = px + d * math.sin(a), pz + d * math.cos(a)
            if not inside(x, z, 12) or near_water(rect, x, z, 5):
                continue
            if not far_from(starts, x, z, gap) or not far_from(points, x, z, 5):
                continue
            route = route_points(rng, cfg, rect, x, z, px, pz, starts + [(x, z)], points, inside)
            if route:
                break
        else:
            raise LevelError(f"{scene}: no room for {name}; enlarge the map or lower the reach")
        starts.append((x, z))
        points += route
        herds.append((name, (x, z), route))

    crocs = croc_routes(cfg, rect)
    shores = shore_volumes(cfg, rect)

    taken = starts + points + [(px, pz)] + [c for _, c, _ in shores]
    scenery = []
    for slot in ("Cableway", "Shaft"):
        for _ in range(4000):
            x, z = (2 * rng.random() - 1) * (s - 15), (2 * rng.random() - 1) * (s - 15)
            if not near_water(rect, x, z, 8) and far_from(taken + [p for _, p in scenery], x, z, 15):
                break
        else:
            raise LevelError(f"{scene}: no room for the {slot} slot")
        scenery.append((slot, (x, z)))

    clear = [(p, 6.0) for p in starts + points] + [((px, pz), 10.0)] + [(p, 12.0) for _, p in scenery]
    clear += [(c, 7.0) for _, c, _ in shores]
    props = []
    for kind, count in (("Tree", cfg["trees"]), ("Rock", cfg["rocks"])):
        placed = 0
        for _ in range(count * 400):
            if placed == count:
                break
            x, z = (2 * rng.random() - 1) * (s - 5), (2 * rng.random() - 1) * (s - 5)
            if near_water(rect, x, z, 3):
                continue
            if not all((x - cx) ** 2 + (z - cz) ** 2 >= r * r for (cx, cz), r in clear):
                continue
            if not far_from([p for _, p, _ in props], x, z, 4):
                continue
            props.append((kind, (x, z), [rng.random() for _ in range(4)]))
            placed += 1
    scenery = place_scenery(scene, cfg, rect, (px, pz), taken, scenery, props, inside)
    return {"rect": rect, "player": (px, pz), "herds": herds, "crocs": crocs, "shores": shores,
            "scenery": scenery, "props": props}


def station_points(x, z, yaw):
    """Where the cableway's second and third stations stand for a turn of
    the prefab by `yaw` degrees (its x axis turns towards -z)."""
    a = math.radians(yaw)
    return [(x + d * math.cos(a), z - d * math.sin(a)) for d in (STATION_GAP, 2 * STATION_GAP)]


def place_scenery(scene, cfg, rect, player, taken, slots, props, inside):
    """Every slot as (name, centre, turn in degrees or None): the two that
    every level keeps clear, the extra ones its props ask for, the stream on
    the water. A cableway turns until its far stations find open ground."""
    rng = random.Random(cfg["seed"] * 7919 + 17)
    px, pz = player
    wanted = {SCENERY[word] for word in cfg["scenery"]}
    solid = [p for _, p, _ in props]
    out = [(slot, p, None) for slot, p in slots]
    for slot in EXTRA_SLOTS:
        if slot not in wanted:
            continue
        s = cfg["size"] / 2
        for _ in range(4000):
            x, z = (2 * rng.random() - 1) * (s - 18), (2 * rng.random() - 1) * (s - 18)
            if near_water(rect, x, z, 10) or not far_from(taken, x, z, 16):
                continue
            if far_from([p for _, p, _ in out], x, z, 20) and far_from(solid, x, z, 14):
                break
        else:
            raise LevelError(f"{scene}: no room for the {slot} slot")
        # Open side towards the player's start, the hollow away from it.
        out.append((slot, (x, z), math.degrees(math.atan2(x - px, z - pz)) % 360))
    if "Cableway" in wanted:
        k = [i for i, (slot, _, _) in enumerate(out) if slot == "Cableway"][0]
        _, (x, z), _ = out[k]
        others = [p for slot, p, _ in out if slot != "Cableway"]
        for yaw in range(0, 360, 15):
            stations = station_points(x, z, yaw)
            if all(inside(sx, sz, 10) and not near_water(rect, sx, sz, 6) and far_from(taken, sx, sz, 10)
                   and far_from(others, sx, sz, 12) and far_from(solid, sx, sz, 4) for sx, sz in stations):
                out[k] = ("Cableway", (x, z), float(yaw))
                break
        else:
            raise LevelError(f"{scene}: the cableway's stations find no open ground from its slot")
    if "Stream" in wanted:
        x0, x1, z0, z1 = rect
        along_x = cfg["water"][0] == "river" and cfg["water"][1] == "EW"
        out.append(("Stream", ((x0 + x1) / 2, (z0 + z1) / 2), 90.0 if along_x else 0.0))
    return out


def route_points(rng, cfg, rect, ax, az, px, pz, starts, points, inside):
    """Three points 25-40 m from the animal, round it, in open ground."""
    base = 2 * math.pi * rng.random()
    route = []
    for k in range(3):
        for _ in range(60):
            a = base + k * 2 * math.pi / 3 + (rng.random() - 0.5) * 0.7
            d = 25 + 15 * rng.random()
            x, z = ax + d * math.sin(a), az + d * math.cos(a)
            if not inside(x, z, 8) or near_water(rect, x, z, 3):
                continue
            if (x - px) ** 2 + (z - pz) ** 2 < 22 * 22:
                continue
            if far_from(starts, x, z, 5) and far_from(points + route, x, z, 4):
                route.append((x, z))
                break
        else:
            return None
    return route


def croc_routes(cfg, rect):
    """Each crocodile patrols the corners of its own share of the water."""
    x0, x1, z0, z1 = rect
    n = cfg["crocs"]
    inset = 2.5
    routes = []
    along_x = (x1 - x0) >= (z1 - z0)
    for k in range(n):
        if along_x:
            a, b = x0 + (x1 - x0) * k / n, x0 + (x1 - x0) * (k + 1) / n
            corners = [(a + inset, z0 + inset), (b - inset, z0 + inset), (b - inset, z1 - inset), (a + inset, z1 - inset)]
        else:
            a, b = z0 + (z1 - z0) * k / n, z0 + (z1 - z0) * (k + 1) / n
            corners = [(x0 + inset, a + inset), (x1 - inset, a + inset), (x1 - inset, b - inset), (x0 + inset, b - inset)]
        routes.append(corners)
    return routes


def shore_volumes(cfg, rect):
    """Two or three drinking places on the shore, reaching into the water:
    (name, centre, half extents)."""
    x0, x1, z0, z1 = rect
    count = 3 if cfg["crocs"] >= 3 else 2
    half_out = 4.0
    spots = []
    if cfg["water"][0] == "lake":
        corner = cfg["water"][1]
        ex = x0 if "E" in corner else x1  # the edge facing the map's centre
        ez = z0 if "N" in corner else z1
        spots.append((ex, (z0 + z1) / 2, 0))
        spots.append(((x0 + x1) / 2, ez, 1))
        if count == 3:
            spots.append((ex, z0 + (z1 - z0) * (0.2 if "N" in corner else 0.8), 0))
    else:
        _, axis, _ = cfg["water"]
        for k in range(count):
            f = -cfg["size"] / 2 + cfg["size"] * (k + 1) / (count + 1)
            if axis == "NS":
                spots.append((x0 if k % 2 == 0 else x1, f, 0))
            else:
                spots.append((f, z0 if k % 2 == 0 else z1, 1))
    out = []
    for k, (x, z, across_z) in enumerate(spots):
        half = (half_out, 3.0) if across_z == 0 else (3.0, half_out)
        out.append((f"Shore{k + 1}", (x, z), half))
    return out


# ---------------------------------------------------------------- writing


def f(v, places=2):
    text = f"{v:.{places}f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def vec(*vs):
    return "[" + ", ".join(f(v) for v in vs) + "]"


def volume(name, tag, x, y, z, size, lines, indent):
    pad = " " * indent
    lines.append(f"{pad}- name: {name}")
    if tag:
        lines.append(f"{pad}  tag: {tag}")
    lines.append(f"{pad}  position: {vec(x, y, z)}")
    lines.append(f"{pad}  components:")
    lines.append(f"{pad}    - {{type: BoxCollider, size: {vec(*size)}, center: [0, {f(size[1] / 2 - 0.5)}, 0], trigger: true}}")


def render(scene, cfg, plan, terrain):
    mission = int(scene[5:])
    s = cfg["size"] / 2
    water_kind = cfg["water"][0]
    lines = [
        f"# Generated by tools/make-levels.py from tools/levels.yaml: mission {mission}, build index {mission + 1}.",
        "# To edit this level by hand, add a line that reads \"# edited by hand\" (without the",
        "# quotes); the generator then never overwrites the file again.",
        f"scene: {scene}",
        "objects:",
        "  - prefab: prefabs/LevelShell.yaml",
        "  - prefab: prefabs/World.yaml",
    ]
    if cfg["fog"]:
        density, r, g, b = cfg["fog"]
        lines += [
            "    overrides:",
            "      FogSettings.enabled: true",
            f"      FogSettings.color: {vec(r, g, b, 1)}",
            f"      FogSettings.density: {f(density, 4)}",
            # Fog hushes the birds: the land's bed gives way to a muffled one.
            '      "Main Camera/Ambience:AudioSource.clip": sounds/ambient_mist.wav',
        ]
    lines += [
        "",
        "  - name: Ground",
        "    tag: Terrain",
        f"    position: {vec(-s, 0, -s)}",
        "    components:",
        "      - type: TerrainCollider",
        f"        size: {f(cfg['size'])}",
        f"        samples: {terrain.n}",
        "        generator: hills",
        f"        amplitude: {f(cfg['hills'])}",
        f"        wavelength: {f(cfg['wave'])}",
        f"        seed: {cfg['seed']}",
        "",
    ]

    px, pz = plan["player"]
    cx = sum(p[0] for _, p, _ in plan["herds"]) / len(plan["herds"])
    cz = sum(p[1] for _, p, _ in plan["herds"]) / len(plan["herds"])
    yaw = math.degrees(math.atan2(cx - px, cz - pz))
    lines += [
        "  - prefab: prefabs/Player.yaml",
        f"    position: {vec(px, terrain.height(px, pz) + 0.3, pz)}",
        f"    rotation: {vec(0, yaw, 0)}",
        "",
    ]
    # The kill counters: a dark card left of the pause button and the
    # minimap, one row per counter with the prey's name on the left and its
    # count on the right. Under the level's panels, like the HUD, so that
    # pausing covers them.
    rows = len(cfg["labels"])
    lines += [
        "  - name: Counters",
        "    components:",
        "      - type: Canvas",
        "        sortOrder: -1",
        "    children:",
        "      - name: Card",
        "        components:",
        "          - type: UiRect",
        "            anchorMin: [1, 1, 0]",
        "            anchorMax: [1, 1, 0]",
        f"            offsetMin: [-360, {-14 - 34 * rows}, 0]",
        "            offsetMax: [-180, -10, 0]",
        "          - type: Image",
        "            color: [0, 0, 0, 0.45]",
    ]
    for k, kill in enumerate(cfg["labels"]):
        lines += [
            f"      - name: {LABELS[kill][0]}",
            "        components:",
            "          - type: UiRect",
            "            anchorMin: [1, 1, 0]",
            "            anchorMax: [1, 1, 0]",
            f"            offsetMin: [-350, {-44 - 34 * k}, 0]",
            f"            offsetMax: [-190, {-14 - 34 * k}, 0]",
            "          - type: TextLabel",
            '            text: "0"',
            "            size: 20",
            "            align: right",
            "        children:",
            "          - name: Caption",
            "            components:",
            "              - type: UiRect",
            "                anchorMin: [0, 0, 0]",
            "                anchorMax: [1, 1, 0]",
            "                offsetMin: [0, 0, 0]",
            "                offsetMax: [0, 0, 0]",
            "              - type: TextLabel",
            f"                text: {LABELS[kill][0]}",
            "                size: 20",
            "                align: left",
            "                color: [0.85, 0.8, 0.65, 1]",
        ]
    lines.append("")

    # The water, its drinking places and the crocodiles' patrols.
    x0, x1, z0, z1 = plan["rect"]
    lo, hi = terrain.span(x0, x1, z0, z1)
    root = "Lake" if water_kind == "lake" else "River"
    lines += [f"  - name: {root}", "    children:"]
    volume("Water", "Water", (x0 + x1) / 2, lo - 1, (z0 + z1) / 2, (x1 - x0, hi - lo + 3.5, z1 - z0), lines, 6)
    for name, (x, z), (hx, hz) in plan["shores"]:
        slo, shi = terrain.span(x - hx, x + hx, z - hz, z + hz)
        volume(name, "Thirst", x, slo - 1, z, (2 * hx, shi - slo + 3.5, 2 * hz), lines, 6)
        # Water lapping at the bank: heard as the player comes near to drink.
        lines.append("          - {type: AudioSource, clip: sounds/ambient_shore.wav, loop: true, playOnStart: true, volume: 0.9}")
    for k, corners in enumerate(plan["crocs"]):
        family = "WPoint" if k == 0 else f"W{k + 1}Point"
        for i, (x, z) in enumerate(corners):
            volume(f"{family}{i + 1}", None, x, terrain.height(x, z), z, (ROUTE_BOX,) * 3, lines, 6)
        mx = sum(c[0] for c in corners) / 4
        mz = sum(c[1] for c in corners) / 4
        route = ", ".join(f"{root}/{family}{i + 1}" for i in range(4))
        lines += [
            "      - prefab: prefabs/animals/Crocodile.yaml",
            f"        name: Crocodile{k + 1}",
            f"        position: {vec(mx, terrain.height(mx, mz), mz)}",
            "        overrides:",
            f"          AnimalController.waterAnimalRP: [{route}]",
        ]
        for kill in cfg["labels"]:
            lines.append(f"          AnimalController.{LABELS[kill][1]}: Counters/{LABELS[kill][0]}")
    lines.append("")

    # Each animal with its flee and route points: runPoints entries 0, 1, 2
    # are the volumes Point1, Point3, Point2, so that a fleeing animal
    # cycles 0 -> 2 -> 1 -> 0.
    lines += ["  - name: Animals", "    children:"]
    for k, (name, (x, z), route) in enumerate(plan["herds"]):
        group = f"Herd{k + 1:02d}"
        lines += [f"      - name: {group}", "        children:"]
        for point, (rx, rz) in zip(("Point1", "Point3", "Point2"), route):
            volume(point, None, rx, terrain.height(rx, rz), rz, (ROUTE_BOX,) * 3, lines, 10)
        face = math.degrees(math.atan2(px - x, pz - z)) + 180
        lines += [
            f"          - prefab: prefabs/animals/{SPECIES[name][0]}.yaml",
            f"            name: {name}",
            f"            position: {vec(x, terrain.height(x, z), z)}",
            f"            rotation: {vec(0, face % 360, 0)}",
        ]
        if name == "ElephantChild":
            lines.append("            scale: [0.6, 0.6, 0.6]")
        lines += [
            "            overrides:",
            f"              AnimalController.runPoints: [Animals/{group}/Point1, Animals/{group}/Point3, Animals/{group}/Point2]",
        ]
        for kill in cfg["labels"]:
            lines.append(f"              AnimalController.{LABELS[kill][1]}: Counters/{LABELS[kill][0]}")
        if name == "ElephantChild":
            # A calf: the elephant's shape without tusks, in a paler grey.
            lines.append("              Rig.look: looks/ElephantChild.yaml")
    lines.append("")

    # The scenery slots, each holding the prop the list gives it (if any);
    # then the trees and rocks, which keep clear of the slots.
    lines += ["  - name: Scenery", "    children:"]
    props = {SCENERY[word]: word for word in cfg["scenery"]}
    for slot, (x, z), turn in plan["scenery"]:
        y = terrain.height(x, z)
        if props.get(slot, "").startswith("cableway"):
            y = cableway_height(scene, terrain, x, z, turn or 0)
        if slot not in props:
            lines.append(f"      - {{name: {slot}, position: {vec(x, y, z)}}}")
            continue
        lines += [f"      - name: {slot}", f"        position: {vec(x, y, z)}", "        children:"]
        lines += scenery_prop(props[slot], f"Scenery/{slot}", turn or 0, cfg)
    trees = [p for p in plan["props"] if p[0] == "Tree"]
    rocks = [p for p in plan["props"] if p[0] == "Rock"]
    if trees:
        lines += ["  - name: Trees", "    children:"]
        for k, (_, (x, z), r) in enumerate(trees):
            height = 6 + 3 * r[0]
            lines += [
                f"      - name: Tree{k + 1:02d}",
                f"        position: {vec(x, terrain.height(x, z), z)}",
                "        components:",
                f"          - {{type: CapsuleCollider, radius: {f(0.35 + 0.25 * r[1])}, height: {f(height)}, axis: 1, center: [0, {f(height / 2)}, 0]}}",
            ]
    if rocks:
        lines += ["  - name: Rocks", "    children:"]
        for k, (_, (x, z), r) in enumerate(rocks):
            sx, sy, sz = 1.2 + 1.8 * r[0], 0.8 + 1.0 * r[1], 1.2 + 1.8 * r[2]
            lines += [
                f"      - name: Rock{k + 1:02d}",
                f"        position: {vec(x, terrain.height(x, z), z)}",
                f"        rotation: {vec(0, 360 * r[3], 0)}",
                "        components:",
                f"          - {{type: BoxCollider, size: {vec(sx, sy, sz)}, center: [0, {f(sy / 2 - 0.3)}, 0]}}",
            ]
    return "\n".join(lines) + "\n"


def cableway_height(scene, terrain, x, z, yaw):
    """The cableway's height: a little over the highest ground under any of
    its three platforms (6 m squares), so none is buried; their plinths
    reach PLINTH_DEPTH down, which the lowest ground must not be under."""
    heights = []
    for sx, sz in [(x, z)] + station_points(x, z, yaw):
        for i in range(5):
            for j in range(5):
                heights.append(terrain.height(sx - 3 + 1.5 * i, sz - 3 + 1.5 * j))
    top = max(heights) + PLATFORM_RISE
    if top - min(heights) > PLINTH_DEPTH - 0.1:
        raise LevelError(f"{scene}: the ground under the cableway's stations drops more than its plinths reach")
    return top


def scenery_prop(word, slot, turn, cfg):
    """The prefab instance a slot holds, wired to the level's world."""
    prefab = {"cableway2": "Cableway", "cableway3": "Cableway", "elevator": "Elevator", "cave": "Cave",
              "bats": "Roost", "shrine": "Shrine", "stream": "Stream"}[word]
    pad = " " * 10
    lines = [f"{pad}- prefab: prefabs/scenery/{prefab}.yaml"]
    if turn:
        lines.append(f"{pad}  rotation: {vec(0, turn, 0)}")
    wiring = []
    if word.startswith("cableway"):
        root = f"{slot}/Cableway"
        stations = int(word[-1])
        wiring += [
            f"Cabin:FlyCabway.Waypoint: [{', '.join(f'{root}/Sta{k + 1}' for k in range(stations))}]",
            "Cabin/Seat:LockPassenger.camPlayer: World/Main Camera",
            f"Cabin/Seat:LockPassenger.camCine: {root}/Cabin/RideCam",
        ]
    elif word == "cave":
        wiring += [
            "Dark:AtmoXfade.skyMat: World/Sky",
            "Dark:AtmoXfade.dirLight: World/Sun",
            f"Dark:AtmoXfade.lightBright: {vec(*SUN_COLOUR)}",
            f"Dark:AtmoXfade.skyBright: {vec(*SKY_TINT)}",
        ]
        if not cfg["fog"]:
            # The fade turns the fog on for its dark end; on a clear level its
            # bright end is the sky's own haze, not the default grey.
            wiring.append(f"Dark:AtmoXfade.fogBright: {vec(*CLEAR_HAZE)}")
        if cfg["fog"]:
            density, r, g, b = cfg["fog"]
            wiring += [
                f"Dark:AtmoXfade.fogBright: {vec(r, g, b, 1)}",
                f"Dark:AtmoXfade.minFog: {f(density, 4)}",
                f"Dark:AtmoXfade.maxFog: {f(max(0.02, 3 * density), 4)}",
            ]
    if wiring:
        lines.append(f"{pad}  overrides:")
        lines += [f"{pad}    {w}" for w in wiring]
    return lines


def generate(scene, cfg):
    terrain = Terrain(cfg["size"], cfg["hills"], cfg["wave"], cfg["seed"])
    return render(scene, cfg, layout(scene, cfg), terrain)


def hand_edited(text):
    return any(line.strip() == HAND_MARKER for line in text.splitlines())


def main(argv):
    check = "--check" in argv[1:]
    try:
        objectives = parse_objectives(OBJECTIVES.read_text())
        levels = parse_list(LIST.read_text())
        missing = [f"Level{m:02d}" for m in range(1, 41) if f"Level{m:02d}" not in levels]
        if missing:
            raise LevelError(f"{LIST.name}: no entry for {', '.join(missing)}")
        out = {scene: generate(scene, level_config(scene, n, e, objectives)) for scene, (n, e) in sorted(levels.items())}
    except LevelError as e:
        print(f"make-levels: {e}", file=sys.stderr)
        return 2
    differ = 0
    for scene, text in out.items():
        path = SCENES / f"{scene}.yaml"
        old = path.read_text() if path.exists() else None
        if old is not None and hand_edited(old):
            print(f"kept {path.name}: edited by hand")
            continue
        if check:
            if old != text:
                print(f"{path.name} differs from what {LIST.name} makes", file=sys.stderr)
                differ += 1
        elif old != text:
            path.write_text(text)
            print(f"wrote {path.name}")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""The creatures as scene-file objects: enemies, the partner and the ambient rabbits, with their dead
bodies, built the same way for every scene that has them.

    python3 tools/creatures.py arena      writes content/scenes/arena.json
    python3 tools/creatures.py woodland   puts the rabbits and the waiting enemies into level.json

The numbers are the game's tuning (LEVELS.md): enemy health 16-24, bites of 3-5, sight of the partner
10 m; enemies slower than a running squirrel, so running gets away and walking does not.
"""

import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENES = os.path.join(ROOT, "content", "scenes")

ENEMY_LAYER = 10
PARTNER_LAYER = 11
UI_LAYER = 5

# The spheres a creature's body is made of, (center, radius) about its origin: what the squirrel's
# bite and the partner's rays meet. The front one is round the head and wide, so the squirrel's
# bite rays (from its head, a little down and aside) meet an enemy that bites it from 2 m. Spheres,
# not boxes: a body inside the woodland's ground volume is tested against its triangles every
# step, and a sphere's test is a fraction of a box's.
SPHERES = {
    "snake": [([0, 0, 0.3], 0.32), ([0, -0.05, -0.25], 0.22), ([0, -0.05, -0.75], 0.2)],
    "scorpion": [([0, 0, 0.1], 0.35), ([0, 0, -0.35], 0.22)],
    "cat": [([0, 0.05, 0.25], 0.32), ([0, 0.05, -0.2], 0.25)],
    "mouse": [([0, 0, 0.05], 0.3)],
}
# The tag the player's bite and the partner know the kind by.
TAGS = {"snake": "snake", "scorpion": "scorpion", "cat": "cat", "mouse": "cat"}
# health, bite on the partner, speed, where the bite ray starts (just ahead of the collider), bar height
TUNING = {
    "snake": dict(health=20, attack_power=4, speed=1.8, bite_point=0.7, bar=0.7),
    "scorpion": dict(health=18, attack_power=5, speed=1.6, bite_point=0.5, bar=0.8),
    "cat": dict(health=24, attack_power=4, speed=2.6, bite_point=0.6, bar=1.0),
    "mouse": dict(health=16, attack_power=3, speed=2.2, bite_point=0.4, bar=0.6),
}
ORIGIN_HEIGHT = 0.25  # every creature's origin above its ground, as the squirrel's
EMITTERS = 5


def health_canvas(target_path, height, color):
    """A bar that floats over `target_path`: a UI image that follows the creature's point on screen."""
    return {
        "name": "Health Canvas",
        "components": [{"class": "Canvas"}],
        "children": [{
            "name": "Bar", "layer": UI_LAYER,
            "components": [
                {"class": "UiRect", "fields": {"size": [86, 13]}},
                {"class": "Image", "fields": {"color": [0.1, 0.08, 0.06, 0.65], "corner_radius": 6, "raycast_target": False}},
                {"class": "WaypointMarker", "fields": {"target": target_path, "world_offset": [0, height, 0], "edge_arrow": False}},
            ],
            "children": [{
                "name": "Fill", "layer": UI_LAYER,
                "components": [
                    {"class": "UiRect", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size": [-4, -4]}},
                    {"class": "Image", "fields": {"color": color, "corner_radius": 5, "raycast_target": False}},
                ],
            }],
        }],
    }


def emitters(height):
    return [{"name": f"Ray {i + 1}", "position": [0, height, 0], "rotation": [0, 360 / EMITTERS * i, 0]} for i in range(EMITTERS)]


def dead_template(kind):
    name = "Dead " + kind.capitalize()
    return {"name": name, "components": [
        {"class": "CreatureModel", "fields": {"kind": kind}},
        {"class": "Animator", "fields": {"graph": kind + "_dead"}},
    ]}


def dead_partner_template():
    return {"name": "Dead Partner", "children": [{"name": "Spider_Model_Group", "components": [
        {"class": "SquirrelModel", "fields": {"fur": "fur_pale"}},
        {"class": "Animator", "fields": {"graph": "squirrel_dead"}},
    ]}]}


def enemy(name, kind, position, parent="", yaw=0, active=True):
    path = f"{parent}/{name}" if parent else name
    t = TUNING[kind]
    return {
        "name": name, "tag": TAGS[kind], "layer": ENEMY_LAYER, "active": active,
        "position": position, "rotation": [0, yaw, 0],
        "components": [
            *[{"class": "SphereCollider", "fields": {"center": c, "radius": r}} for c, r in SPHERES[kind]],
            {"class": "RigidBody", "fields": {"mass": 4, "use_gravity": False, "freeze_rotation": [True, True, True]}},
            {"class": "Animator", "fields": {"graph": kind}},
            {"class": "NavAgent", "fields": {"speed": t["speed"], "acceleration": 10, "angular_speed": 240,
                                             "stopping_distance": 1.2, "radius": 0.35, "base_offset": ORIGIN_HEIGHT,
                                             "area_mask": 1}},
            {"class": "DamageManager", "fields": {"deadbody": ["Dead " + kind.capitalize()]}},
            {"class": "CreatureModel", "fields": {"kind": kind}},
            {"class": "Enemy", "fields": {
                "healthbar": f"{path}/Health Canvas/Bar/Fill", "health": t["health"],
                "Ray_rotater": [f"{path}/Ray {i + 1}" for i in range(EMITTERS)],
                "attack_Enemy_dist": 10, "attack_power": t["attack_power"],
                "canvas": f"{path}/Health Canvas", "point": f"{path}/Bite Point", "anim": path,
                "move": "move", "attack": "attack", "idle": "idle"}},
        ],
        "children": emitters(0.0) + [
            {"name": "Bite Point", "position": [0, 0, t["bite_point"]]},
            health_canvas(path, t["bar"], [0.86, 0.24, 0.2, 1]),
        ],
    }


def partner(name, position, parent="", following=True):
    path = f"{parent}/{name}" if parent else name
    return {
        "name": name, "tag": "partner", "layer": PARTNER_LAYER, "position": position,
        "components": [
            {"class": "CapsuleCollider", "fields": {"radius": 0.25, "height": 0.6, "direction": 2}},
            {"class": "RigidBody", "fields": {"mass": 1, "use_gravity": False, "freeze_rotation": [True, True, True]}},
            {"class": "NavAgent", "fields": {"speed": 3, "acceleration": 14, "angular_speed": 360, "stopping_distance": 1.5,
                                             "radius": 0.3, "base_offset": ORIGIN_HEIGHT, "area_mask": 1}},
            {"class": "DamageManager", "fields": {"deadbody": ["Dead Partner"]}},
            {"class": "Partner", "fields": {
                "IsWith_Player": following, "Canvas": f"{path}/Health Canvas", "Attack_power": 4,
                "distance_for_enemy": 10, "Phealthbar": f"{path}/Health Canvas/Bar/Fill", "Health": 100,
                "Maxhealth": 100, "Ray_rotater": [f"{path}/Ray {i + 1}" for i in range(EMITTERS)]}},
        ],
        "children": [
            {"name": "Spider_Model_Group", "components": [
                {"class": "SquirrelModel", "fields": {"fur": "fur_pale"}},
                {"class": "Animator", "fields": {"graph": "partner"}},
            ]},
        ] + emitters(0.0) + [health_canvas(path, 0.75, [0.36, 0.78, 0.32, 1])],
    }


def rabbit(name, position, seed, yaw=0, hunt=8):
    """Rests until the squirrel comes within 8 m, bolts, and calms down once it has gone."""
    return {
        "name": name, "layer": ENEMY_LAYER, "position": position, "rotation": [0, yaw, 0],
        "components": [
            {"class": "Animator", "fields": {"graph": "rabbit"}},
            {"class": "CreatureModel", "fields": {"kind": "rabbit"}},
            {"class": "NavAgent", "enabled": False, "fields": {"speed": 0, "acceleration": 14, "angular_speed": 300,
                                                               "radius": 0.3, "base_offset": ORIGIN_HEIGHT, "area_mask": 1}},
            {"class": "randommove", "enabled": False, "fields": {"seed": seed}},
            {"class": "ScriptSwitcher", "fields": {"huntDist": hunt, "runSpeed": 5.5}},
        ],
    }


def creature_templates(kinds):
    return [dead_template(k) for k in kinds] + [dead_partner_template()]


def write_scene(path, d):
    with open(path, "w") as f:
        f.write(json.dumps(d, indent=1))


# ---- the arena ----

def arena():
    with open(os.path.join(SCENES, "glade.json")) as f:
        glade = json.load(f)
    keep = {"Directional Light", "Lighting", "Squirrel", "Main Camera", "Canvas"}
    objects = [o for o in glade["objects"] if o["name"] in keep]
    for o in objects:
        if o["name"] == "Squirrel":
            player = next(c for c in o["components"] if c["class"] == "Player")
            for field in ("Point_Entr", "Point_Exit", "zone"):
                player["fields"].pop(field, None)
    ground = {"name": "Ground", "position": [0, -0.5, 0], "components": [
        {"class": "BoxCollider", "fields": {"size": [60, 1, 60]}},
        {"class": "MeshRenderer", "fields": {"mesh": "box", "color": [0.47, 0.62, 0.3, 1], "size": [60, 1, 60]}},
        {"class": "NavArea", "fields": {"area": 1}},
    ]}
    trees = [{"name": f"Tree {i + 1}", "position": p, "components": [
        {"class": "TreeModel", "fields": {"kind": k, "seed": i + 3, "snap_to_ground": False}}]}
        for i, (p, k) in enumerate([([-5, 0, 9], "oak"), ([6, 0, 12], "birch"), ([-9, 0, -4], "pine"),
                                    ([9, 0, -7], "oak"), ([-14, 0, 14], "birch"), ([20, 0, 6], "pine")])]
    navigation = {"name": "Navigation", "components": [{"class": "NavSurface"}]}
    scene = {
        "templates": [t for t in glade["templates"] if t["name"] != "Dead Squirrel"] + [glade["templates"][0]]
        + creature_templates(["snake"]),
        "objects": objects[:2] + [ground] + trees + [navigation] + objects[2:] + [
            enemy("Snake", "snake", [0, ORIGIN_HEIGHT, 6], yaw=180),
            partner("Partner", [0, ORIGIN_HEIGHT, -3]),
            # 15 m off to the left, ahead enough to be in view, and shy enough to bolt from the start.
            rabbit("Rabbit", [-9, ORIGIN_HEIGHT, 12], seed=5, yaw=120, hunt=15),
        ],
    }
    write_scene(os.path.join(SCENES, "arena.json"), scene)


# ---- the woodland ----

# Where the autopilot takes the squirrel in levels 1-3 (the level scene's spots and food), as straight
# legs: the rabbits keep well clear, so a recorded run never startles one into its way.
ROUTES = [
    [(-30, -50), (51, -31), (55, -30)],
    [(52, -62), (53.5, -58.5), (56, -58.4), (70, -60)],
] + [[(50.2, -31.3), item] for item in [(36, -35), (60, -5), (30, -15), (46, -62), (10, -40), (52, 26)]]
ROUTE_CLEARANCE = 25.0

# A few per area: the north, the north-west round the new home's wood, the west, the south, the far
# bank of the river and the south-east.
RABBITS = [
    ("Rabbit North 1", (10, 75)), ("Rabbit North 2", (-15, 90)), ("Rabbit North 3", (30, 95)),
    ("Rabbit North-West 1", (-80, 65)), ("Rabbit North-West 2", (-95, 40)),
    ("Rabbit West 1", (-95, -10)), ("Rabbit West 2", (-80, -25)),
    ("Rabbit South 1", (-10, -95)), ("Rabbit South 2", (20, -100)), ("Rabbit South-West 1", (-85, -90)),
    ("Rabbit Far Bank 1", (95, 40)), ("Rabbit Far Bank 2", (105, 80)), ("Rabbit Far Bank 3", (100, -45)),
    ("Rabbit South-East 1", (60, -100)),
]

# Waiting for the levels that use them: they stand where no level is staged yet and are off until a
# level switches them on.
ENEMIES = [
    ("Snake 1", "snake", (-60, 5)), ("Mouse 1", "mouse", (-75, -45)),
    ("Scorpion 1", "scorpion", (-40, 70)), ("Scorpion 2", "scorpion", (-20, 65)),
    ("Cat 1", "cat", (0, -85)),
]


def distance_to_leg(p, a, b):
    ax, az = a
    bx, bz = b
    px, pz = p
    dx, dz = bx - ax, bz - az
    t = max(0.0, min(1.0, ((px - ax) * dx + (pz - az) * dz) / (dx * dx + dz * dz)))
    return ((ax + t * dx - px) ** 2 + (az + t * dz - pz) ** 2) ** 0.5


def route_distance(p):
    return min(distance_to_leg(p, a, b) for route in ROUTES for a, b in zip(route, route[1:]))


def on_ground(entry):
    entry["components"].append({"class": "SnapToGround", "fields": {"offset": ORIGIN_HEIGHT}})
    return entry


def woodland():
    path = os.path.join(SCENES, "level.json")
    with open(path) as f:
        d = json.load(f)
    for name, (x, z) in RABBITS + [(n, p) for n, _, p in ENEMIES]:
        if route_distance((x, z)) < ROUTE_CLEARANCE:
            sys.exit(f"{name} at ({x}, {z}) is within {ROUTE_CLEARANCE} m of a level's route")
    d["objects"] = [o for o in d["objects"] if o["name"] not in ("Ambient Animals", "Enemies")]
    template_names = {t["name"] for t in creature_templates(TAGS.keys())}
    d["templates"] = [t for t in d["templates"] if t["name"] not in template_names] + creature_templates(list(TAGS.keys()))
    animals = {"name": "Ambient Animals", "children": [
        on_ground(rabbit(name, [x, ORIGIN_HEIGHT, z], seed=i + 11, yaw=(i * 83) % 360))
        for i, (name, (x, z)) in enumerate(RABBITS)]}
    enemies = {"name": "Enemies", "children": [
        on_ground(enemy(name, kind, [x, ORIGIN_HEIGHT, z], parent="Enemies", yaw=(i * 47) % 360, active=False))
        for i, (name, kind, (x, z)) in enumerate(ENEMIES)]}
    d["objects"] += [animals, enemies]
    write_scene(path, d)


if __name__ == "__main__":
    which = sys.argv[1] if len(sys.argv) > 1 else ""
    if which == "arena":
        arena()
    elif which == "woodland":
        woodland()
    else:
        sys.exit("usage: creatures.py arena|woodland")

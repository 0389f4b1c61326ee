#!/usr/bin/env python3
"""Stages levels 4 to 10 in the level scene: each level's root gets what that level adds (its
creatures, food, goal points and hint objects), the director's references for it are set, the start
points are placed and the guidance marker learns each level's targets.

    python3 tools/levels.py

Run it again after changing a number here; it rebuilds those seven roots from scratch and keeps
everything else in content/scenes/level.json as it is. The creatures come from tools/creatures.py, so
they are built the same way as the arena's.

Tuning (LEVELS.md's starting points, changed where a first-time player needed it, see the README):
the partner bites for 4 every 3 s and the squirrel for 2 a probe; an enemy that has the partner bites
her for its `attack_power` each attack clip, so that number decides how long she lasts alone.
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import creatures  # noqa: E402

SCENE = os.path.join(creatures.SCENES, "level.json")
H = creatures.ORIGIN_HEIGHT

# The two hollow trees, where the scene has them (tree models sit 0.08 m into the ground).
OAK = (56.0, -30.0)
OAK_YAW = 257.0
TREE_SUNK = -0.08
CHAMBER_HEIGHT = 4.76
NEW_HOME = (-45.0, 30.0)
NEW_HOME_YAW = 121.0

BLUE = [0.2, 0.55, 0.95]
GREEN = [0.25, 0.8, 0.35]


def on_ground(entry, offset=H):
    entry.setdefault("components", []).append({"class": "SnapToGround", "fields": {"offset": offset}})
    return entry


def point(name, x, z, offset=1.0):
    return on_ground({"name": name, "position": [x, offset, z]}, offset)


def enemy(level, name, kind, x, z, yaw=0, **tuning):
    e = creatures.enemy(name, kind, [x, H, z], parent=f"Level {level}", yaw=yaw)
    fields = next(c for c in e["components"] if c["class"] == "Enemy")["fields"]
    fields.update(tuning)
    return on_ground(e)


def partner(level, x, z, following, yaw=0, health=100, attack_power=4.0):
    p = creatures.partner("Partner", [x, H, z], parent=f"Level {level}", following=following)
    p["rotation"] = [0, yaw, 0]
    fields = next(c for c in p["components"] if c["class"] == "Partner")["fields"]
    fields["Health"] = health
    fields["Attack_power"] = attack_power
    return on_ground(p)


def hollow_partner(level, tree, yaw):
    """A partner sitting in a tree's hollow, her back to the wall, looking at the doorway. She does
    not walk (there is no mesh up there) and has no body of her own, so food falls past her into the
    feeding spot and the squirrel coming in through the passage never bumps into her. She stands on
    the chamber's floor: the tree sits on the ground, its passage puts a squirrel 4.76 m up."""
    x, z = tree
    a = math.radians(yaw)
    back = -0.42
    p = creatures.partner("Partner", [x + back * math.sin(a), 5.0, z + back * math.cos(a)], parent=f"Level {level}",
                          following=False)
    p["rotation"] = [0, yaw, 0]
    p["components"] = [c for c in p["components"] if c["class"] not in ("CapsuleCollider", "RigidBody")]
    for c in p["components"]:
        if c["class"] == "NavAgent":
            c["enabled"] = False
        if c["class"] == "Partner":
            c["fields"]["Health"] = 50
    p["children"].append({"name": "Mouth", "position": [0, 0.05, 0.42]})
    return on_ground(p, TREE_SUNK + CHAMBER_HEIGHT)


def feeding_spot(level, chamber_local, active=True):
    """The partner's feeding spot: a trigger over the hollow's floor. It sits on the tree, ahead of
    the home's own volumes, so food reaches the partner before the home stores it."""
    path = f"Level {level}/Partner"
    return {"name": f"Feeding Spot {level}", "layer": 2, "active": active, "position": list(chamber_local), "components": [
        {"class": "BoxCollider", "fields": {"size": [1.6, 1.2, 1.6], "is_trigger": True}},
        {"class": "Collect_food", "fields": {"partner": path, "slot_partner": f"{path}/Mouth",
                                             "anim": f"{path}/Spider_Model_Group"}},
    ]}


def food(scene_objects, name, kind, x, z):
    """A food item made like level 3's of the same kind (body and tagged part, weights and layers), so
    every level's food lies still where it is put and counts the same."""
    model = next(o for o in find(scene_objects, "Level 3")["children"]
                 if any(c["class"] == "FoodModel" and c["fields"]["kind"] == kind for c in o.get("components", [])))
    item = json.loads(json.dumps(model))
    item["name"] = name
    item["position"] = [x, item["position"][1], z]
    return item


def spot(name, x, z):
    """A named place the autopilot steers by (its plans name them): an empty object, read for its X
    and Z only, as the squirrel's own height is the ground's."""
    return {"name": name, "position": [x, 0, z]}


def spot_by_tree(tree, yaw, name, x, z):
    """A spot as a child of a tree at `tree` turned by `yaw`, so it stays by the tree if the tree
    moves: the world's (x, z) in the tree's own frame."""
    dx, dz = x - tree[0], z - tree[1]
    a = math.radians(yaw)
    return spot(name, round(dx * math.cos(a) - dz * math.sin(a), 3), round(dx * math.sin(a) + dz * math.cos(a), 3))


def mark(name, x, z, color, size=(1.2, 0.08, 1.2), y=0.05, mesh="cylinder", active=True):
    """A glowing disc or post: what the hint objects look like in the world."""
    return on_ground({"name": name, "active": active, "position": [x, y, z], "components": [
        {"class": "MeshRenderer", "fields": {"mesh": mesh, "color": color + [1], "size": list(size), "shadow_mode": "off"}},
    ]}, y)


# ---- the levels ----

def level4():
    return {"objects": [
        enemy(4, "Snake", "snake", -2, -45, yaw=250),
        enemy(4, "Mouse", "mouse", 34, -38, yaw=250),
    ], "start": (-22, -44), "director": {"Enemy_1": "Level 4/Snake", "Enemy_2": "Level 4/Mouse"},
        "targets": ["Level 4/Snake", "Level 4/Mouse"]}


def level5():
    home = (50.6, -31.4)
    return {"objects": [
        partner(5, 20, -41, following=False, yaw=80, attack_power=1.5),
        enemy(5, "Scorpion", "scorpion", 22.5, -40.5, yaw=260, attack_power=1.2, health=24),
        point("Home Point", *home),
        mark("Home Mark", home[0], home[1], BLUE, active=False),
        mark("Home Glow", home[0], home[1], [1.0, 0.85, 0.3], size=(2.4, 0.04, 2.4), y=0.03),
        mark("Pointer", 53.1, -30.7, [1.0, 0.85, 0.3], size=(0.25, 1.6, 0.25), y=1.6, mesh="cone"),
        # The scorpion bitten from its far side (from hers she stands in the way), then home with her
        # along the path and past the doorway, so she stops by the home point.
        spot("Far Side Of The Scorpion", 23, -36.5),
        spot("Path Home", 40, -34),
        spot("Past The Home Point", 53.4, -30.6),
    ], "start": (-28, -46), "director": {
        "partner_lvl5": "Level 5/Partner", "scor": "Level 5/Scorpion", "Clear_point": "Level 5/Home Point",
        "effect": "Level 5/Home Glow", "objec": "Level 5/Home Mark", "pointer": "Level 5/Pointer",
        "follow": "Canvas/Play Panel/Follow Hint"},
        "targets": ["Level 5/Home Mark", "Level 5/Partner"]}


LEVEL6_FOOD = [("Acorn By The Oak Path", "acorn", 36, -35), ("Apple Upstream", "apple", 60, -5),
               ("Nut Under The Birches", "nut", 30, -15), ("Mushroom South Of The Oak", "mushroom", 46, -62)]


SPOT_6 = "Hollow Oak/Feeding Spot 6"


def switch_on(what):
    """Switches an object outside the level's root on for as long as the level is played."""
    return {"name": "Switch On", "components": [{"class": "TimelineDirector", "fields": {
        "duration": 100000, "play_on_awake": True, "hold_at_end": True,
        "activations": [{"target": what, "intervals": [{"start": 0, "end": 100001}]}]}}]}


def level6(scene):
    return {"objects": [hollow_partner(6, OAK, OAK_YAW), switch_on(SPOT_6)] + [food(scene, *f) for f in LEVEL6_FOOD] +
            [point("Goal", 54.05, -30.45)],
            "start": (50.49, -32.81), "director": {"partner_lvl6": "Level 6/Partner",
                                                   "folw_btn": "Canvas/Play Panel/Partner"},
            "targets": [f"Level 6/{f[0]}" for f in LEVEL6_FOOD] + ["Level 6/Goal"]}


def level7():
    return {"objects": [
        partner(7, -23, -51, following=False, yaw=70),
        enemy(7, "Scorpion 1", "scorpion", 6, -45, yaw=260, attack_power=3),
        enemy(7, "Scorpion 2", "scorpion", 24, -38, yaw=250, attack_power=3),
    ], "start": (-26, -53), "director": {"partner_lvl7": "Level 7/Partner", "scorpion_1": "Level 7/Scorpion 1",
                                         "scorpion_2": "Level 7/Scorpion 2"},
        "targets": ["Level 7/Scorpion 1", "Level 7/Scorpion 2"]}


SKIP_8 = "Canvas/Cut-scene Panel/Skip To The New Home"
CAPTION_8 = "Canvas/Cut-scene Panel/Caption New Home"
CAPTION_8_TEXT = "Enemies at the Hollow Oak! Take your partner to the new home."
# Where the follow camera stands behind the squirrel at level 8's start, and how it looks.
LEVEL8_VIEW = dict(position=[46.93, 0.45, -30.45], rotation=[20.8, 79.1, 0])


def level8_cut_scene():
    """Twenty seconds: the enemies at the Hollow Oak, then the way over the wood to the new home,
    and back to the squirrel. It plays as the level starts; the director stops it at 20 s or when
    the level's own skip control is pressed (the first level's is kept hidden here)."""
    passage = "New Home Tree/New Home/New Home Passage"
    keys = [
        dict(time=0, **LEVEL8_VIEW),
        dict(time=3, position=[50.5, 3.5, -37.5], look_at="Level 8/Snake At The Oak"),
        dict(time=7, position=[57.5, 5.5, -19.0], look_at="Level 8/Scorpion At The Oak"),
        dict(time=10.5, position=[30.0, 16.0, -18.0], look_at=passage),
        dict(time=15, position=[-18.0, 17.0, 4.0], look_at=passage),
        dict(time=18, position=[-36.5, 8.0, 21.5], look_at=passage),
        dict(time=20, **LEVEL8_VIEW),
    ]
    return {"name": "Cut-scene", "components": [{"class": "TimelineDirector", "fields": {
        "duration": 20, "play_on_awake": True, "hold_at_end": False,
        "camera_paths": [{"target": "Main Camera", "smooth": True, "keys": keys}],
        "activations": [{"target": "Canvas/Cut-scene Panel/Skip", "intervals": []},
                        {"target": SKIP_8, "intervals": [{"start": 0.5, "end": 21}]}],
        "captions": [{"target": CAPTION_8, "clips": [{"start": 0.5, "end": 19.5, "text": CAPTION_8_TEXT}]}],
    }}]}


def skip_to_new_home(panel):
    """The cut-scene panel's second skip control: ends the eighth level's cut-scene."""
    first = find(panel["children"], "Skip")
    second = json.loads(json.dumps(first))
    second["name"] = SKIP_8.split("/")[-1]
    second["active"] = False
    component(second, "Button")["fields"]["on_click"] = [{"target": "Level Director", "call": "level1.stoptimeline8"}]
    return second


def new_home_caption(panel):
    """The eighth level's caption, beside the first level's: the director hides that one here."""
    caption = json.loads(json.dumps(find(panel["children"], "Caption")))
    caption["name"] = CAPTION_8.split("/")[-1]
    caption["active"] = False
    component(caption, "Text")["fields"]["text"] = CAPTION_8_TEXT
    return caption


def level8():
    return {"objects": [
        partner(8, 48.6, -31.6, following=True, yaw=77),
        enemy(8, "Snake At The Oak", "snake", 62, -35, yaw=300),
        enemy(8, "Scorpion At The Oak", "scorpion", 63, -25, yaw=240),
        point("Goal", -43.29, 28.97),
        # The way over the wood keeps clear of the two at the Hollow Oak.
        spot("Over The Wood", 10, -12),
        level8_cut_scene(),
    ], "start": (49.82, -29.89), "director": {"partner_lvl8": "Level 8/Partner", "last_point_lvl8": "Level 8/Goal",
                                              "level8__timeline": "Level 8/Cut-scene", "skipp": SKIP_8},
        "targets": ["Level 8/Goal"], "color": GREEN}


LEVEL9_FOOD = [("Nut By The New Home", "nut", -33, 34), ("Acorn West Of The New Home", "acorn", -57, 24),
               ("Mushroom North Of The New Home", "mushroom", -44, 44)]


def level9(scene):
    # She only waits to be fed here: untagged, no enemy looks for her and no PARTNER button calls her
    # out of a hollow she cannot walk from.
    waiting = hollow_partner(9, NEW_HOME, NEW_HOME_YAW)
    waiting["tag"] = "Untagged"
    return {"objects": [waiting] + [food(scene, *f) for f in LEVEL9_FOOD] + [point("Goal", -43.29, 28.97)],
            "start": (-35.0, 21.0), "director": {},
            "targets": [f"Level 9/{f[0]}" for f in LEVEL9_FOOD] + ["Level 9/Goal"]}


def level10():
    return {"objects": [
        partner(10, -27, -40, following=False, yaw=200),
        enemy(10, "Snake", "snake", -25.3, -39.2, yaw=250, attack_power=1.0),
        enemy(10, "Mouse", "mouse", -28.7, -39.0, yaw=120, attack_power=1.0),
        enemy(10, "Cat", "cat", -27.2, -42.0, yaw=0, attack_power=1.0),
        # The cat bitten from its own side, as she stands between.
        spot("Far Side Of The Cat", -22.5, -40.5),
    ], "start": (-20, -5), "director": {"partner_lvl10": "Level 10/Partner", "enemy_1": "Level 10/Snake",
                                        "enemy_2": "Level 10/Mouse", "enemy_3": "Level 10/Cat"},
        "targets": ["Level 10/Snake", "Level 10/Mouse", "Level 10/Cat"]}


LEVELS = {4: level4, 5: level5, 6: level6, 7: level7, 8: level8, 9: level9, 10: level10}


# ---- writing ----

def find(objects, path):
    names = path.split("/")
    found = None
    for name in names:
        found = next((o for o in objects if o["name"] == name), None)
        if found is None:
            sys.exit(f"no object '{path}' in the level scene")
        objects = found.get("children", [])
    return found


def component(obj, cls):
    return next(c for c in obj["components"] if c["class"] == cls)


def follow_hint():
    return {"name": "Follow Hint", "layer": creatures.UI_LAYER, "active": False, "components": [
        {"class": "UiRect", "fields": {"anchor_min": [0.5, 0], "anchor_max": [0.5, 0], "anchored_position": [0, 214],
                                       "size": [700, 64], "pivot": [0.5, 0]}},
        {"class": "Image", "fields": {"color": [0.1, 0.08, 0.06, 0.7], "corner_radius": 16, "raycast_target": False}},
    ], "children": [{"name": "Follow Hint Text", "layer": creatures.UI_LAYER, "components": [
        {"class": "UiRect", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "anchored_position": [0, 0], "size": [-20, 0]}},
        {"class": "Text", "fields": {"text": "She is safe: tap PARTNER and take her home", "font_size": 28,
                                     "color": [1, 1, 1, 1], "align": "center"}},
    ]}]}


def put_child(parent, child, before=None):
    kids = [c for c in parent.setdefault("children", []) if c["name"] != child["name"]]
    at = next((i for i, c in enumerate(kids) if c["name"] == before), len(kids))
    kids.insert(at, child)
    parent["children"] = kids


def hollow_spots(tree, yaw, door_step, trunk_foot):
    """Where the autopilot goes into a hollow tree: the door step, where the navigation mesh ends
    before the door, and the trunk's foot below the passage, which it climbs from. The hollow
    itself is the passage's inside."""
    return [spot_by_tree(tree, yaw, "Door Step", *door_step), spot_by_tree(tree, yaw, "Trunk Foot", *trunk_foot)]


def main():
    with open(SCENE) as f:
        d = json.load(f)
    objects = d["objects"]
    director = component(find(objects, "Level Director"), "level1")["fields"]
    marker = component(find(objects, "Canvas/Play Panel/Waypoint"), "WaypointMarker")["fields"]
    put_child(find(objects, "Canvas/Play Panel"), follow_hint())
    cut_scene_panel = find(objects, "Canvas/Cut-scene Panel")
    put_child(cut_scene_panel, skip_to_new_home(cut_scene_panel))
    put_child(cut_scene_panel, new_home_caption(cut_scene_panel), before="Skip")
    # Off until level 6 switches it on: a volume more in the Hollow Oak's hollow would change the
    # contacts the earlier levels' recorded runs there were played with.
    put_child(find(objects, "Hollow Oak"), feeding_spot(6, (0, 5.1, 0), active=False), before="House")
    put_child(find(objects, "New Home Tree/New Home"), feeding_spot(9, (0, 5.1, 0)), before="New Home House")
    for child in hollow_spots(OAK, OAK_YAW, (50.2, -31.3), (53.1, -30.7)):
        put_child(find(objects, "Hollow Oak"), child)
    for child in hollow_spots(NEW_HOME, NEW_HOME_YAW, (-39.9, 27.0), (-42.3, 28.35)):
        put_child(find(objects, "New Home Tree/New Home"), child)
    # Level 2's drink: the river's edge south-east of the bank's food.
    put_child(find(objects, "Level 2"), spot("Water's Edge", 70, -60))
    # The woodland's waiting enemies were placeholders until the levels had their own.
    d["objects"] = objects = [o for o in objects if o["name"] != "Enemies"]

    targets, colors = [t for t in marker.get("targets", []) if t.split("/")[0] in ("Level 2", "Level 3")], []
    colors = [BLUE + [0.9]] * len(targets)
    for number, build in LEVELS.items():
        level = build(objects) if build in (level6, level9) else build()
        root = find(objects, f"Level {number}")
        root["children"] = level["objects"]
        x, z = level["start"]
        start = find(objects, f"Start Points/Start {number}")
        start["position"] = [x, 0.3, z]
        director.update(level["director"])
        targets += level["targets"]
        colors += [level.get("color", BLUE) + [0.9]] * len(level["targets"])
    marker["targets"] = targets
    marker["target_colors"] = colors

    d["templates"] = [t for t in d["templates"] if t["name"] != "Dead Partner"] + [creatures.dead_partner_template()]
    creatures.write_scene(SCENE, d)


if __name__ == "__main__":
    main()

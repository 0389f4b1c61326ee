#!/usr/bin/env python3
"""Authors the level scene's HUD beyond its panels: an icon on each action button over its label and
one before each counter, the touch stick under everything else, the objective line under the
countdown, the failed panel's reason and the cleared panel's time, the parts of the screen the
waypoint marker and the creatures' bars keep clear of, and the player's settings on the pause card.
Run it again after changing the tables; it replaces what it made.

    tools/hud_scene.py [content/scenes/level.json]
"""
import json, sys

import settings_rows

BUTTONS = {"Pause": "pause", "Attack": "bite", "Pick Up": "pick_up", "Drop": "drop", "Eat": "eat",
           "Stop Eating": "stop", "Drink": "drink", "Stop Drinking": "stop", "Buy Nut": "nut_plus",
           "Eat Nut": "nut", "Detach": "let_go", "Partner": "partner", "Enter Home": "home"}
COUNTERS = {"Coins Back": ("coin", [1, 0.85, 0.3, 1]), "Nuts Back": ("nut", [0.85, 0.62, 0.35, 1])}
INK = [0.25, 0.16, 0.08, 1]
# x, y, width, height in reference pixels: the bars top left, the countdown and the objective line
# under it, the counters and pause.
KEEP_CLEAR = [[24, 24, 312, 82], [554, 14, 172, 68], [390, 82, 500, 44], [994, 14, 272, 116]]
TEXT_INK = [0.3, 0.2, 0.1, 1]

def rect(anchor, pivot, position, size):
    return {"class": "UiRect", "fields": {"anchor_min": anchor, "anchor_max": anchor,
            "anchored_position": position, "size": size, "pivot": pivot}}

def icon(sprite, color, ui):
    return {"name": "Icon", "layer": 5, "components": [ui, {"class": "Image", "fields": {
        "color": color, "sprite": sprite, "raycast_target": False}}]}

def label_ui(child, position, size):
    for c in child["components"]:
        if c["class"] == "UiRect":
            c["fields"]["anchored_position"], c["fields"]["size"] = position, size

def across(y, height):
    """A line across a card, `y` from its top."""
    return {"class": "UiRect", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 0], "anchored_position": [0, y],
                                          "size": [-60, height], "pivot": [0.5, 0]}}

def text_object(name, ui, text, size, color, back=None):
    components = [ui] + ([{"class": "Image", "fields": {"color": back, "corner_radius": 14, "raycast_target": False}}]
                         if back else [])
    label = {"class": "Text", "fields": {"text": text, "font_size": size, "color": color, "align": "center"}}
    if back:
        return {"name": name, "layer": 5, "components": components, "children": [{"name": name + " Text", "layer": 5,
                "components": [{"class": "UiRect", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1],
                                "anchored_position": [0, 0], "size": [-16, 0]}}, label]}]}
    return {"name": name, "layer": 5, "components": components + [label]}

def put(parent, child, before=None):
    kids = [c for c in parent.get("children", []) if c["name"] != child["name"]]
    at = next((i for i, c in enumerate(kids) if c["name"] == before), len(kids))
    kids.insert(at, child)
    parent["children"] = kids

def panel_named(canvas, name):
    return next(c for c in canvas["children"] if c["name"] == name)

def add_texts(d, canvas, play_panel):
    """The objective line under the countdown, the failed panel's reason over its hint, and the
    cleared panel's time over its reward; the level screen fills them in."""
    goal = text_object("Goal Line", rect([0.5, 0], [0.5, 0], [0, 84], [500, 40]), "", 22, [1, 1, 1, 1],
                       back=[0.1, 0.08, 0.06, 0.55])
    put(play_panel, goal, before="Waypoint")
    failed = panel_named(canvas, "Failed Panel")["children"][0]
    put(failed, text_object("Reason", across(100, 44), "", 32, [0.62, 0.2, 0.12, 1]),
        before="Hint")
    for c in failed["children"]:
        if c["name"] == "Hint":
            label_ui(c, [0, 150], [-60, 110])
    cleared = panel_named(canvas, "Cleared Panel")["children"][0]
    put(cleared, text_object("Clear Time", across(244, 40), "", 26, TEXT_INK), before="Next")
    screen = next(c for o in d["objects"] for c in o.get("components", []) if c["class"] == "Play_Screen")
    screen["fields"]["goal_text"] = "Canvas/Play Panel/Goal Line/Goal Line Text"
    screen["fields"]["fail_reason_text"] = "Canvas/Failed Panel/Card/Reason"
    screen["fields"]["clear_time_text"] = "Canvas/Cleared Panel/Card/Clear Time"

def bars_clear_of_the_hud(objects):
    """A creature's bar is drawn under the HUD, and kept out of the HUD's own corners too, where the
    counters' and bars' backs are see-through."""
    for o in objects:
        for c in o.get("components", []):
            if c["class"] == "WaypointMarker" and c["fields"].get("edge_arrow") is False:
                c["fields"]["keep_clear"] = KEEP_CLEAR
        bars_clear_of_the_hud(o.get("children", []))

PAUSE_CARD = "Canvas/Pause Panel/Card"
PAUSE_KEEP = ["Title", "Resume", "Restart", "Home"]  # the card's own; the settings rows come between


def settings_on_pause_card(canvas):
    card = next(c for c in next(p for p in canvas["children"] if p["name"] == "Pause Panel")["children"]
                if c["name"] == "Card")
    rows, settings_panel = settings_rows.rows(PAUSE_CARD, menu_music=False)
    card["children"] = [c for c in card["children"] if c["name"] in PAUSE_KEEP] + rows
    card["components"] = [c for c in card["components"] if c["class"] != "SettingsPanel"] + [settings_panel]
    for c in card["components"]:
        if c["class"] == "UiRect": c["fields"]["size"] = [1040, 500]


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "content/scenes/level.json"
    d = json.load(open(path))
    canvas = next(o for o in d["objects"] if o["name"] == "Canvas")
    settings_on_pause_card(canvas)
    panel = canvas["children"][0]
    for item in panel["children"]:
        name = item["name"]
        kids = [c for c in item.get("children", []) if c["name"] != "Icon"]
        if name == "Pause":
            # The icon says it; the two-letter label goes.
            kids = [c for c in kids if c["name"] != "Pause Label"]
            kids.insert(0, icon("pause", INK, rect([0.5, 0.5], [0.5, 0.5], [0, 0], [44, 44])))
        elif name in BUTTONS:
            kids.insert(0, icon(BUTTONS[name], INK, rect([0.5, 0], [0.5, 0], [0, 8], [40, 40])))
            for c in kids:
                if c["name"].endswith("Label"):
                    label_ui(c, [0, 22], [0, -44])
                    for k in c["components"]:
                        if k["class"] == "Text": k["fields"]["font_size"] = 22
        elif name in COUNTERS:
            sprite, color = COUNTERS[name]
            kids.insert(0, icon(sprite, color, rect([0, 0.5], [0, 0.5], [12, 0], [32, 32])))
            for c in kids:
                if c["name"] != "Icon": label_ui(c, [20, 0], [-40, 0])
        else:
            continue
        item["children"] = kids
    stick = {"name": "Touch Stick", "layer": 5, "components": [
        {"class": "UiRect", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "anchored_position": [0, 0],
                                       "size": [0, 0]}},
        {"class": "TouchStick"}]}
    panel["children"] = [stick] + [c for c in panel["children"] if c["name"] != "Touch Stick"]
    marker = next(c for c in panel["children"] if c["name"] == "Waypoint")
    for c in marker["components"]:
        if c["class"] == "WaypointMarker": c["fields"]["keep_clear"] = KEEP_CLEAR
    add_texts(d, next(o for o in d["objects"] if o["name"] == "Canvas"), panel)
    bars_clear_of_the_hud(d["objects"])
    open(path, "w").write(json.dumps(d, indent=1))

if __name__ == "__main__":
    main()

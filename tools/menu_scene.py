#!/usr/bin/env python3
"""Writes the menu scene, content/scenes/menu.json: the woodland behind it, the carousel's stage,
and the seven screens Menu_Code shows by number.

    tools/menu_scene.py [OUT]

  0 start-up loading: title art, the loading bar and a tip
  1 main menu over a slow view of the woodland: play, settings, free coins, quit
  2 the carousel: five furs at five camera stations, arrows, price, buy or start, back
  3 level selection: ten buttons (level 1 always open; LockButton[i] is level i + 2's), next, back
  4 settings: music, sound and camera speed sliders; fullscreen, picture quality, inverted camera
  5 quit confirmation
  6 level loading: the bar and a tip

Each screen is a canvas of its own, hidden in the file: Menu_Code shows the right one in the first
frame, before anything on it starts (a tip that started typing on a screen hidden again would stop
half way and never type again). The coin balance is a canvas drawn over screens 1-3; screens 0
and 4-6 cover the whole view, so it is hidden there. The carousel camera belongs to screen 2 and
outranks the woodland view's camera while that screen shows.

The file is written as json.dumps(indent=1) with no trailing newline, so a change made by loading it
and dumping it again reproduces the formatting exactly.
"""
import json, os, sys

import ads_scene_objects
import settings_rows

MENU = "Menu"
CREAM = [0.97, 0.91, 0.78, 0.96]
BROWN = [0.3, 0.18, 0.08, 1]
SOFT_BROWN = [0.42, 0.3, 0.18, 1]
GREEN = [0.42, 0.62, 0.28, 1]
ORANGE = [0.88, 0.56, 0.2, 1]
WOOD = [0.5, 0.34, 0.2, 1]
WHITE = [1, 1, 1, 1]
GOLD = [0.98, 0.78, 0.2, 1]
NIGHT = [0.12, 0.2, 0.14, 1]
# How far the bottom-centre buttons stand off the screen's foot: the menu's banner advert, 50 points high
# at the bottom centre, would otherwise cover them.
BANNER_CLEAR = 100

FURS = [  # (fur, name, line)
    ("fur_grey", "Grey", "Quick and quiet, at home in every tree."),
    ("fur_red", "Red", "Bold red coat, tufted ears."),
    ("fur_brown", "Brown", "Warm as bark, hard to spot on a trunk."),
    ("fur_black", "Black", "Rare and striking, a shadow in the leaves."),
    ("fur_pale", "Pale", "Soft as moonlight on the river."),
]
TIPS = [
    "Tip: walk into a trunk to climb it; hold Space to let go.",
    "Tip: drink at the river before your water bar runs dry.",
]


# ---- the pieces a UI object is made of ----

def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    fields = {"anchor_min": list(anchor), "anchor_max": list(anchor_max or anchor),
              "anchored_position": list(pos), "size": list(size)}
    if list(pivot) != [0.5, 0.5]:
        fields["pivot"] = list(pivot)
    return {"class": "UiRect", "fields": fields}


def fill_rect():
    return rect(size=(0, 0), anchor=(0, 0), anchor_max=(1, 1))


def image(color, radius=0, touches=True, fill=None):
    fields = {"color": color, "corner_radius": radius}
    if not touches:
        fields["raycast_target"] = False
    if fill is not None:
        fields["fill_amount"] = fill
    return {"class": "Image", "fields": fields}


def text(words, size=28, color=WHITE, align="center"):
    return {"class": "Text", "fields": {"text": words, "font_size": size, "color": color, "align": align}}


def calls(*bindings):
    """Button bindings on the menu: (operation, arg or None)."""
    out = []
    for op, arg in bindings:
        b = {"target": MENU, "call": "Menu_Code." + op}
        if arg is not None:
            b["arg"] = arg
        out.append(b)
    return out


def button_component(on_click, interactable=True, badge=None):
    fields = {"on_click": on_click}
    if not interactable:
        fields["interactable"] = False
    if badge:
        fields["disabled_badge"] = badge
    return {"class": "Button", "fields": fields}


def ui(name, *components, children=(), active=True):
    o = {"name": name, "layer": 5, "components": list(components)}
    if not active:
        o["active"] = False
    if children:
        o["children"] = list(children)
    return o


def label(name, words, size=30, color=WHITE, align="center"):
    return ui(name, fill_rect(), text(words, size, color, align))


def button(name, words, on_click, pos, size=(260, 96), anchor=(0.5, 0.5), color=GREEN, text_size=32,
           pivot=(0.5, 0.5), active=True, extra=()):
    return ui(name, rect(pos, size, anchor, pivot=pivot), image(color, 22), button_component(on_click),
              children=[label(name + " Label", words, text_size)] + list(extra), active=active)


def slide_in(kind, smooth=0.25):
    return {"class": "UI_SlideIn", "fields": {"slideType": kind, "smooth": smooth}}


def coin(name, pos, size=44, anchor=(0.5, 0.5)):
    """A gold coin: a disc with a darker rim and a lighter face."""
    return ui(name, rect(pos, (size, size), anchor), image([0.78, 0.55, 0.1, 1], size / 2, touches=False),
              children=[ui(name + " Face", rect((0, 0), (size - 10, size - 10)), image(GOLD, (size - 10) / 2, touches=False))])


def lock_badge(name, pos):
    """A padlock drawn from rounded pieces: the shackle's two legs and top over the body."""
    dark = [0.25, 0.2, 0.16, 1]
    return ui(name, rect(pos, (34, 42)), children=[
        ui(name + " Left", rect((-9, -8), (6, 20)), image(dark, 3, touches=False)),
        ui(name + " Right", rect((9, -8), (6, 20)), image(dark, 3, touches=False)),
        ui(name + " Top", rect((0, -17), (24, 6)), image(dark, 3, touches=False)),
        ui(name + " Body", rect((0, 7), (34, 24)), image([0.42, 0.36, 0.3, 1], 6, touches=False),
           children=[ui(name + " Hole", rect((0, 0), (6, 10)), image(dark, 3, touches=False))]),
    ])


def canvas(name, sort, children, active=False):
    o = {"name": name, "layer": 5, "components": [{"class": "Canvas", "fields": {"sort_order": sort}}],
         "children": children}
    if not active:
        o["active"] = False
    return o


def panel(name, size, children, pos=(0, 0), slide="FromBottom", color=CREAM):
    return ui(name, rect(pos, size), image(color, 28), slide_in(slide), children=children)


def bar(name, pos, width=640):
    """A loading bar: a dark track and its fill (empty at first, filled by Menu_Code)."""
    return ui(name + " Track", rect(pos, (width, 34)), image([0.08, 0.1, 0.08, 0.6], 17, touches=False), children=[
        ui(name, rect((0, 0), (-8, -8), (0, 0), (1, 1)), image(ORANGE, 13, touches=False, fill=0)),
    ])


def typed_tip(name, words, pos, pause):
    return ui(name, rect(pos, (900, 60)), text(words, 26, [0.93, 0.88, 0.75, 1]),
              {"class": "text_typer", "fields": {"letterPause": pause, "audio_source": "Menu Sounds"}})


def title_art(pos, scale=1.0):
    """The game's mark: an old oak with its hollow, drawn from rounded shapes."""
    s = scale
    crown = [0.36, 0.56, 0.26, 1]
    crown_light = [0.48, 0.68, 0.3, 1]
    return ui("Title Art", rect(pos, (360 * s, 300 * s)), children=[
        ui("Trunk", rect((0, 70 * s), (90 * s, 170 * s)), image([0.45, 0.3, 0.17, 1], 22 * s, touches=False), children=[
            ui("Hollow", rect((0, -10 * s), (40 * s, 52 * s)), image([0.16, 0.1, 0.06, 1], 20 * s, touches=False)),
        ]),
        ui("Crown Left", rect((-95 * s, -40 * s), (170 * s, 150 * s)), image(crown, 75 * s, touches=False)),
        ui("Crown Right", rect((95 * s, -40 * s), (170 * s, 150 * s)), image(crown, 75 * s, touches=False)),
        ui("Crown Top", rect((0, -85 * s), (210 * s, 170 * s)), image(crown_light, 85 * s, touches=False)),
        ui("Acorn", rect((120 * s, 110 * s), (34 * s, 40 * s)), image([0.72, 0.47, 0.22, 1], 16 * s, touches=False), children=[
            ui("Cap", rect((0, -14 * s), (40 * s, 18 * s)), image([0.4, 0.27, 0.14, 1], 9 * s, touches=False)),
        ]),
    ])


# ---- the screens ----

def loading_screen():
    return canvas("Screen 0 Loading", 2, [
        ui("Backdrop", fill_rect(), image(NIGHT, 0, touches=False)),
        ui("Glow", rect((0, -140), (400, 400)), image([0.19, 0.31, 0.19, 1], 200, touches=False)),
        title_art((0, -130)),
        ui("Title", rect((0, 90), (1000, 110)), text("HOLLOW OAK", 96, [0.98, 0.9, 0.68, 1])),
        ui("Subtitle", rect((0, 160), (1000, 50)), text("a squirrel's life in the woodland", 30, [0.8, 0.86, 0.7, 1])),
        bar("Loading Bar", (0, 240)),
        typed_tip("Loading Tip", TIPS[0], (0, 300), 0.01),
    ])


def main_screen():
    col = [
        button("Play", "PLAY", calls(("Onclick_Selecttion", 2)), (0, -80), (340, 110), text_size=44),
        button("Settings", "SETTINGS", calls(("Onclick_Selecttion", 4)), (0, 50), (340, 96), color=WOOD),
        button("Quit", "QUIT", calls(("Onclick_Selecttion", 5)), (0, 166), (340, 96), color=[0.7, 0.32, 0.22, 1]),
    ]
    return canvas("Screen 1 Main Menu", 0, [
        ui("Title Shadow", rect((64, 74), (600, 100), (0, 0), pivot=(0, 0)), text("HOLLOW OAK", 76, [0.1, 0.07, 0.03, 0.55], "left")),
        ui("Title", rect((60, 70), (600, 100), (0, 0), pivot=(0, 0)), text("HOLLOW OAK", 76, [0.99, 0.93, 0.74, 1], "left")),
        ui("Subtitle Back", rect((50, 165), (420, 44), (0, 0), pivot=(0, 0)), image([0.1, 0.07, 0.03, 0.35], 22, touches=False)),
        ui("Subtitle", rect((68, 165), (600, 44), (0, 0), pivot=(0, 0)),
           text("a squirrel's life in the woodland", 28, [0.98, 0.95, 0.86, 1], "left")),
        ui("Buttons", rect((300, 60), (400, 400), (0, 0.5), pivot=(0.5, 0.5)), slide_in("FromLeft", 0.22), children=col),
        ui("Free Coins", rect((-30, -30), (300, 96), (1, 1), pivot=(1, 1)), image(ORANGE, 22),
           button_component(calls(("RewardVideo", None))),
           children=[coin("Free Coins Coin", (46, 0), 50, (0, 0.5)),
                     ui("Free Coins Label", rect((40, -14), (-90, 40), (0, 0.5), (1, 0.5)), text("FREE COINS", 28)),
                     ui("Free Coins Hint", rect((40, 18), (-90, 30), (0, 0.5), (1, 0.5)), text("watch a video: +50", 20,
                        [1, 0.95, 0.85, 1]))]),
        ui("No Video", rect((0, 250), (520, 88)), image(CREAM, 20), button_component(calls(("OnCLiclvedio_button", None))),
           children=[label("No Video Text", "No video right now. Try again soon.", 24, BROWN)], active=False),
    ])


def carousel_screen():
    details = []
    for i, (fur, name, line) in enumerate(FURS):
        details.append(ui(f"Detail {i}", fill_rect(), children=[
            ui(f"Detail {i} Name", rect((0, 14), (-40, 50), (0, 0), (1, 0), pivot=(0.5, 0)), text(name, 40, BROWN)),
            ui(f"Detail {i} Line", rect((0, 66), (-40, 40), (0, 0), (1, 0), pivot=(0.5, 0)), text(line, 24, SOFT_BROWN)),
        ], active=i == 0))
    arrow = lambda name, words, op, x, anchor: ui(
        name, rect((x, 0), (110, 110), anchor), image([0.97, 0.91, 0.78, 0.9], 55), button_component(calls((op, None))),
        children=[label(name + " Label", words, 60, BROWN)])
    return canvas("Screen 2 Carousel", 0, [
        {"name": "Carousel Camera", "position": [0, 0.3, STATION_Z],
         "components": [{"class": "Camera", "fields": {"depth": 2, "near": 0.05, "fov": 35}}]},
        ui("Heading", rect((0, 30), (700, 80), (0.5, 0), pivot=(0.5, 0)), image([0.97, 0.91, 0.78, 0.9], 26, touches=False),
           slide_in("FromTop"), children=[label("Heading Text", "Choose Your Squirrel", 40, BROWN)]),
        arrow("Left Arrow", "<", "Decrement", 60, (0, 0.5)),
        arrow("Right Arrow", ">", "Increment", -60, (1, 0.5)),
        ui("Details", rect((0, 120), (640, 120), (0.5, 0), pivot=(0.5, 0)), image([0.97, 0.91, 0.78, 0.8], 26, touches=False),
           slide_in("FromTop"), children=details),
        ui("Price Box", rect((0, -BANNER_CLEAR), (220, 96), (0.5, 1), pivot=(1.05, 1)), image([0.3, 0.2, 0.12, 0.9], 22, touches=False),
           children=[coin("Price Coin", (40, 0), 48, (0, 0.5)),
                     ui("Price", rect((30, 0), (-70, 0), (0, 0), (1, 1)), text("0", 38, GOLD))]),
        button("Buy", "BUY", calls(("BuySquirrel", None)), (0, -BANNER_CLEAR), (220, 96), (0.5, 1), ORANGE, pivot=(-0.05, 1)),
        button("Start", "START", calls(("Squirrel_Selection_next", None), ("Onclick_Selecttion", 3)), (0, -BANNER_CLEAR), (300, 96),
               (0.5, 1), pivot=(0.5, 1)),
        button("Back", "BACK", calls(("Onclick_Selecttion", 1)), (30, -30), (180, 88), (0, 1), WOOD, pivot=(0, 1)),
        ui("No Coins", rect((0, -40), (520, 110)), image([0.75, 0.25, 0.18, 0.95], 26, touches=False),
           children=[label("No Coins Text", "Not enough coins!", 40)], active=False),
    ])


def level_screen():
    buttons = []
    for level in range(1, 11):
        row, col = divmod(level - 1, 5)
        locked = level > 1
        badge = f"Screen 3 Levels/Levels/Level {level}/Level {level} Lock" if locked else None
        children = [ui(f"Level {level} Number", rect((0, -14), (0, 60), (0, 0.5), (1, 0.5)),
                       text(str(level), 52, WHITE))]
        if locked:
            children.append(lock_badge(f"Level {level} Lock", (46, -44)))
        children.append(ui(f"Level {level} Caption", rect((0, -8), (0, 26), (0, 1), (1, 1), pivot=(0.5, 1)),
                           text(f"LEVEL {level}", 18, [1, 0.96, 0.88, 1])))
        # The level's best time under its number, once it has one; the menu fills it in.
        children.append(ui(f"Level {level} Best", rect((0, 30), (0, 24), (0, 0.5), (1, 0.5)),
                           text("", 17, [1, 0.93, 0.7, 1])))
        # The chosen level's mark: a gold glow over the button, a little wider than it, shown by the menu.
        children.append(ui(f"Level {level} Chosen", rect((0, 0), (12, 12), (0, 0), (1, 1)),
                           image([1, 0.82, 0.25, 0.45], 32, touches=False), active=False))
        buttons.append(ui(f"Level {level}", rect((-340 + col * 170, -80 + row * 170), (150, 150)), image(GREEN, 26),
                          button_component(calls(("Onclick_lvl_Selection", level - 1)), interactable=not locked, badge=badge),
                          children=children))
    return canvas("Screen 3 Levels", 0, [
        ui("Shade", fill_rect(), image([0.05, 0.07, 0.04, 0.35], 0, touches=False)),
        ui("Heading", rect((0, 30), (700, 80), (0.5, 0), pivot=(0.5, 0)), image([0.97, 0.91, 0.78, 0.9], 26, touches=False),
           slide_in("FromTop"), children=[label("Heading Text", "Choose a Level", 40, BROWN)]),
        ui("Levels", rect((0, 20), (880, 360)), image([0.97, 0.91, 0.78, 0.85], 30, touches=False), slide_in("FromBottom"),
           children=buttons),
        button("Next", "PLAY", calls(("Lvl_Load", None), ("Onclick_Selecttion", 6)), (-30, -30), (240, 96), (1, 1),
               ORANGE, 36, pivot=(1, 1)),
        button("Back", "BACK", calls(("Onclick_Selecttion", 2)), (30, -30), (180, 88), (0, 1), WOOD, pivot=(0, 1)),
    ])


def settings_screen():
    card = "Screen 4 Settings/Card"
    rows, settings_panel = settings_rows.rows(card, menu_music=True)
    card_object = panel("Card", (1040, 560), [
            ui("Title", rect((0, 30), (-40, 70), (0, 0), (1, 0), pivot=(0.5, 0)), text("Settings", 48, BROWN)),
        ] + rows + [
            ui("Hint", rect((0, 360), (-60, 40), (0, 0), (1, 0), pivot=(0.5, 0)),
               text("The picture's quality takes effect at the next start.", 24, SOFT_BROWN)),
            button("Back", "BACK", calls(("Onclick_Selecttion", 1)), (0, -36), (220, 96), (0.5, 1), WOOD, pivot=(0.5, 1)),
            # Through the relay: the controller authored in this scene is gone on a later visit.
            button("Privacy", "PRIVACY", [{"target": "Ads Relay", "call": "AdsRelay.LoadConsentScene"}], (240, -36),
                   (200, 96), (0.5, 1), [0.35, 0.45, 0.55, 1], 28, pivot=(0.5, 1)),
        ])
    card_object["components"].append(settings_panel)
    return canvas("Screen 4 Settings", 2, [ui("Backdrop", fill_rect(), image(NIGHT, 0, touches=False)), card_object])


def quit_screen():
    return canvas("Screen 5 Quit", 2, [
        ui("Backdrop", fill_rect(), image(NIGHT, 0, touches=False)),
        panel("Card", (720, 380), [
            ui("Title", rect((0, 40), (-40, 70), (0, 0), (1, 0), pivot=(0.5, 0)), text("Leave the woodland?", 46, BROWN)),
            ui("Hint", rect((0, 120), (-60, 60), (0, 0), (1, 0), pivot=(0.5, 0)),
               text("Your coins and cleared levels are kept.", 26, SOFT_BROWN)),
            button("Yes", "YES", calls(("QuitTheGame", None)), (-130, -40), (220, 96), (0.5, 1), [0.7, 0.32, 0.22, 1],
                   pivot=(0.5, 1)),
            button("No", "NO", calls(("Onclick_Selecttion", 1)), (130, -40), (220, 96), (0.5, 1), pivot=(0.5, 1)),
        ], slide="FromTop"),
    ])


def level_loading_screen():
    return canvas("Screen 6 Level Loading", 2, [
        ui("Backdrop", fill_rect(), image(NIGHT, 0, touches=False)),
        title_art((0, -150), 0.8),
        ui("Title", rect((0, 60), (1000, 80)), text("Into the woodland...", 56, [0.98, 0.9, 0.68, 1])),
        bar("Level Loading Bar", (0, 170)),
        typed_tip("Level Tip", TIPS[1], (0, 240), 0.03),
    ])


def coin_bar():
    return canvas("Coin Bar", 1, active=True, children=[
        ui("Coins Back", rect((-30, 30), (220, 70), (1, 0), pivot=(1, 0)), image([0.18, 0.12, 0.07, 0.75], 35, touches=False),
           children=[coin("Coins Icon", (38, 0), 50, (0, 0.5)),
                     ui("Coins", rect((34, 0), (-80, 0), (0, 0), (1, 1)), text("0", 36, GOLD))]),
    ])


# ---- the 3D scene: the woodland, its slow view, the carousel's stage ----

STAGE_Z = -6.0
STATION_Z = -8.4
SPACING = 2.5


def world_objects():
    objects = [
        {"name": "Sun", "rotation": [36, 58, 0], "components": [{"class": "Light", "fields": {
            "color": [1.0, 0.88, 0.7, 1], "intensity": 1.2, "shadows": True, "shadow_strength": 0.62}}]},
        {"name": "Lighting", "components": [{"class": "SceneLighting", "fields": {
            "fog": True, "fog_mode": "exponential_squared", "fog_color": [0.9, 0.85, 0.73, 1], "fog_density": 0.02,
            "ambient_color": [0.52, 0.54, 0.6, 1], "ambient_ground_color": [0.4, 0.33, 0.23, 1],
            "sky_horizon_color": [0.95, 0.86, 0.72, 1], "sky_zenith_color": [0.44, 0.64, 0.9, 1], "sun_disc": True,
            "shadow_distance": 40}}]},
        # A small wood, cheap enough that the menu's first frame stays inside its start-up budget.
        {"name": "Woodland", "components": [{"class": "WoodlandGenerator", "fields": {
            "seed": 7, "size": [60, 60], "clearing": [0, 0], "clearing_radius": 10, "river_x": 16, "river_width": 3.5,
            "river_depth": 0.8, "paths": [[24, -3], [-14, 22]], "trees": 18, "bushes": 28, "rocks": 14, "logs": 3,
            "grass": 1800, "flowers": 500, "autumn": 0.3, "cell_size": 1.0, "edge_walls": False,
            "keep_clear": [[SPACING * 2, STAGE_Z, 8]]}}]},
        {"name": "Hollow Oak", "position": [-1, 0, 9], "rotation": [0, 180, 0],
         "components": [{"class": "TreeModel", "fields": {"kind": "hollow_oak", "seed": 3}}]},
        {"name": "View Target", "position": [0, 2.2, 8]},
        {"name": "Woodland View", "position": [-7, 2.4, -13], "rotation": [8, 20, 0], "components": [
            {"class": "Camera", "fields": {"depth": 1}},
            {"class": "TimelineDirector", "fields": {"duration": 240, "play_on_awake": True, "hold_at_end": True,
             # The music comes in with the second frame: its loop is made when it first plays, which
             # is better paid for behind the loading bar than before the first frame.
             "activations": [{"target": "Menu Music", "intervals": [{"start": 0.1, "end": 1e9}]}],
             "camera_paths": [{"target": "Woodland View", "smooth": True, "look_at": "View Target", "keys": [
                 {"time": 0, "position": [-7, 2.4, -13]},
                 {"time": 60, "position": [2, 3.0, -14]},
                 {"time": 120, "position": [10, 2.6, -9]},
                 {"time": 180, "position": [3, 2.2, -12]},
                 {"time": 240, "position": [-7, 2.4, -13]}]}]}}]},
        # The music itself is the sound director's, on the music channel; this source keeps the
        # clicks the menu's code plays through it.
        {"name": "Menu Music", "active": False, "components": [{"class": "AudioSource", "fields": {
            "play_on_awake": False}}]},
        {"name": "Menu Sounds", "components": [{"class": "AudioSource", "fields": {"play_on_awake": False}}]},
    ] + ads_scene_objects.menu_objects()
    stage = {"name": "Stage", "children": []}
    stations = {"name": "Stations", "children": []}
    for i, (fur, name, _) in enumerate(FURS):
        x = SPACING * i
        stage["children"].append({"name": f"Squirrel {i}", "position": [x, 0, STAGE_Z], "rotation": [0, 145, 0],
                                  "active": i == 0, "children": [{"name": "Body"}],
                                  "components": [{"class": "SquirrelModel", "fields": {"fur": fur}},
                                                 {"class": "SnapToGround", "fields": {"offset": 0.0}}]})
        stations["children"].append({"name": f"Station {i}", "position": [x, 0.3, STATION_Z]})
    stage["children"].append({"name": "Stump", "position": [SPACING * 2 + 1, 0, STAGE_Z + 4.5],
                              "components": [{"class": "PropModel", "fields": {"kind": "log", "seed": 2, "size": 1.1}}],
                              "rotation": [0, 80, 0]})
    return objects + [stage, stations]


def menu_object():
    screens = ["Screen 0 Loading", "Screen 1 Main Menu", "Screen 2 Carousel", "Screen 3 Levels", "Screen 4 Settings",
               "Screen 5 Quit", "Screen 6 Level Loading"]
    carousel = "Screen 2 Carousel"
    levels = "Screen 3 Levels/Levels"
    return {"name": MENU, "components": [{"class": "Menu_Code", "fields": {
        "Screen": screens,
        "loading_bar": "Screen 0 Loading/Loading Bar Track/Loading Bar",
        "Play_Loadingbar": "Screen 6 Level Loading/Level Loading Bar Track/Level Loading Bar",
        "music": "Screen 4 Settings/Card/Music Slider",
        "Squirrel_Detail": [f"{carousel}/Details/Detail {i}" for i in range(5)],
        "Squirrel_Selection": [f"Stage/Squirrel {i}" for i in range(5)],
        "right": f"{carousel}/Right Arrow",
        "left": f"{carousel}/Left Arrow",
        "cubes": [f"Stations/Station {i}" for i in range(5)],
        "Camera": f"{carousel}/Carousel Camera",
        "Player_coins": "Coin Bar/Coins Back/Coins",
        "Buy_coins": f"{carousel}/Price Box/Price",
        "NOcoins": f"{carousel}/No Coins",
        "buy": f"{carousel}/Buy",
        "start": f"{carousel}/Start",
        "pricebox": f"{carousel}/Price Box",
        "smoothTime": 0.08,
        "LockButton": [f"{levels}/Level {level}" for level in range(2, 11)],
        "level_marks": [f"{levels}/Level {level}/Level {level} Chosen" for level in range(1, 11)],
        "level_best_times": [f"{levels}/Level {level}/Level {level} Best" for level in range(1, 11)],
        "next": "Screen 3 Levels/Next",
        "audioo": "Menu Music",
        "no_vedio_availbe": "Screen 1 Main Menu/No Video",
    }}]}


def scene():
    return {"objects": world_objects() + [
        coin_bar(), loading_screen(), main_screen(), carousel_screen(), level_screen(), settings_screen(), quit_screen(),
        level_loading_screen(), menu_object()]}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "content", "scenes", "menu.json")
    with open(out, "w") as f:
        f.write(json.dumps(scene(), indent=1))


if __name__ == "__main__":
    main()

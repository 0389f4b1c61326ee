"""The player's settings as UI rows, shared by the menu's settings screen (menu_scene.py) and the
level's pause card (hud_scene.py): sliders on the left (music, sound, camera speed), buttons that
step a value on the right (fullscreen, picture quality, inverted camera), and the SettingsPanel
component that binds them. `base` is the path of the card the rows go on, from the scene's root.
"""

BROWN = [0.3, 0.18, 0.08, 1]
SOFT_BROWN = [0.42, 0.3, 0.18, 1]
GREEN = [0.42, 0.62, 0.28, 1]
WOOD = [0.5, 0.34, 0.2, 1]
WHITE = [1, 1, 1, 1]

SLIDERS = [  # (name, label, key field of SettingsPanel or None for the menu's own music slider, range, start)
    ("Music", "Music", "music", (0, 1), 0.6),
    ("Sound", "Sound", "sound", (0, 1), 1.0),
    ("Camera Speed", "Camera speed", "camera_speed", (0.25, 2), 1.0),
]
TOGGLES = [  # (name, label, operation, label field)
    ("Fullscreen", "Fullscreen (F11)", "toggle_fullscreen", "fullscreen_label"),
    ("Quality", "Picture", "next_quality", "quality_label"),
    ("Invert Camera", "Invert camera", "toggle_camera_invert", "camera_invert_label"),
]
ROW_TOP = 120
ROW_STEP = 78


def rect(pos, size, anchor, anchor_max=None, pivot=(0.5, 0.5)):
    fields = {"anchor_min": list(anchor), "anchor_max": list(anchor_max or anchor),
              "anchored_position": list(pos), "size": list(size)}
    if list(pivot) != [0.5, 0.5]:
        fields["pivot"] = list(pivot)
    return {"class": "UiRect", "fields": fields}


def ui(name, *components, children=()):
    o = {"name": name, "layer": 5, "components": list(components)}
    if children:
        o["children"] = list(children)
    return o


def image(color, radius, touches=True):
    fields = {"color": color, "corner_radius": radius}
    if not touches:
        fields["raycast_target"] = False
    return {"class": "Image", "fields": fields}


def text(words, size, color, align="center"):
    return {"class": "Text", "fields": {"text": words, "font_size": size, "color": color, "align": align}}


def slider_row(base, i, name, words, low, high, value):
    y = ROW_TOP + i * ROW_STEP
    path = f"{base}/{name} Slider"
    return [
        ui(f"{name} Label", rect((50, y), (190, 60), (0, 0), pivot=(0, 0)), text(words, 28, SOFT_BROWN, "left")),
        ui(f"{name} Slider", rect((250, y - 14), (230, 88), (0, 0), pivot=(0, 0)),
           {"class": "Slider", "fields": {"min_value": low, "max_value": high, "value": value,
                                          "fill": f"{path}/Fill Track/Fill", "handle": f"{path}/Knob"}},
           children=[
               ui("Fill Track", rect((0, 0), (0, 16), (0, 0.5), (1, 0.5)), image([0.55, 0.45, 0.35, 0.5], 8, False),
                  children=[ui("Fill", rect((0, 0), (0, 0), (0, 0), (1, 1)), image(GREEN, 8, False))]),
               ui("Knob", rect((0, 0), (44, 44), (0.6, 0.5)), image(WOOD, 22, False)),
           ]),
    ]


def toggle_row(i, name, words, operation, target):
    y = ROW_TOP + i * ROW_STEP
    return [
        ui(f"{name} Label", rect((-210, y), (230, 60), (1, 0), pivot=(1, 0)), text(words, 28, SOFT_BROWN, "right")),
        ui(name, rect((-40, y - 4), (160, 68), (1, 0), pivot=(1, 0)), image(WOOD, 18),
           {"class": "Button", "fields": {"on_click": [{"target": target, "call": "SettingsPanel." + operation}]}},
           children=[ui(f"{name} Value", rect((0, 0), (0, 0), (0, 0), (1, 1)), text("", 28, WHITE))]),
    ]


def rows(base, menu_music):
    """The rows' objects and the SettingsPanel component for the card at `base`. With `menu_music`
    the music slider is the menu's (Menu_Code carries it), so the panel leaves it alone."""
    objects, fields = [], {}
    for i, (name, words, field, (low, high), value) in enumerate(SLIDERS):
        objects += slider_row(base, i, name, words, low, high, value)
        if not (menu_music and field == "music"):
            fields[field] = f"{base}/{name} Slider"
    for i, (name, words, operation, field) in enumerate(TOGGLES):
        objects += toggle_row(i, name, words, operation, base)
        fields[field] = f"{base}/{name}/{name} Value"
    return objects, {"class": "SettingsPanel", "fields": fields}

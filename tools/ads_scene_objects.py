# The adverts' scene objects: the menu's (the ad controller with its adapters and its five overlays,
# the consent script, the relay for buttons), which tools/menu_scene.py lays into the menu, and the
# consent scene, which this writes:
#   python3 tools/ads_scene_objects.py [content]
import json
import os
import sys

def rect(anchor_min, anchor_max, pos, size, pivot=None):
    f = {"anchor_min": anchor_min, "anchor_max": anchor_max, "anchored_position": pos, "size": size}
    if pivot: f["pivot"] = pivot
    return {"class": "UiRect", "fields": f}

def image(color, radius=0, raycast=True):
    f = {"color": color, "corner_radius": radius}
    if not raycast: f["raycast_target"] = False
    return {"class": "Image", "fields": f}

# Texts stand in a band across their parent, `top` reference pixels below its top edge.
def text(name, value, size, color, top, height):
    return {"name": name, "layer": 5, "components": [
        rect([0, 0], [1, 0], [0, top], [-40, height], [0.5, 0]),
        {"class": "Text", "fields": {"text": value, "font_size": size, "color": color, "align": "center"}}]}

def button(name, label, target, call, anchor, pos, size=(220, 84), color=(0.42, 0.62, 0.28, 1), arg=None):
    binding = {"target": target, "call": call}
    if arg is not None: binding["arg"] = arg
    return {"name": name, "layer": 5, "components": [
        rect(anchor, anchor, pos, list(size), [0.5, 0.5]), image(list(color), 20),
        {"class": "Button", "fields": {"on_click": [binding]}}],
        "children": [{"name": name + " Label", "layer": 5, "components": [
            rect([0, 0], [1, 1], [0, 0], [0, 0]),
            {"class": "Text", "fields": {"text": label, "font_size": 28, "color": [1, 1, 1, 1], "align": "center"}}]}]}

INK = [0.3, 0.18, 0.08, 1]

def overlay(name, title, message, dismiss, extra=()):
    path = "Ads Controller/Overlays/" + name
    return {"name": name, "layer": 5, "components": [
        {"class": "Canvas", "fields": {"sort_order": 40}},
        {"class": "AdOverlay"}, *extra,
        rect([0, 0], [1, 1], [0, 0], [0, 0]), image([0.05, 0.04, 0.03, 0.6])],
        "children": [{"name": "Card", "layer": 5, "components": [
            rect([0.5, 0.5], [0.5, 0.5], [0, 0], [640, 320]), image([0.97, 0.91, 0.78, 0.97], 28)],
            "children": [
                text("Title", title, 44, INK, 30, 60),
                text("Message", message, 26, [0.3, 0.2, 0.1, 1], 110, 90),
                button("Dismiss", dismiss, path, "AdOverlay.Dismiss", [0.5, 1], [0, -70])]}]}

OVERLAYS = [
    ("AdloadingScreen", overlay("Loading Overlay", "Loading advert", "Your advert starts in a moment.", "HIDE",
                                [{"class": "Loadingadsoff"}])),
    ("nointernetconnect", overlay("No Internet Overlay", "No internet",
                                  "Connect to the internet to watch a video for coins.", "OK")),
    ("novideoload", overlay("No Video Overlay", "No video", "No video is ready right now. Try again soon.", "OK")),
    ("rewardgivenob", overlay("Reward Given Overlay", "+50 coins", "Thanks for watching! 50 coins are yours.", "GREAT")),
    ("reward_intob", overlay("Rewarded Interstitial Overlay", "A rewarded advert",
                             "Watch the advert that follows to earn 50 coins.", "OK")),
]

def controller():
    fields = {"Test": True, "BannerType": "Banner", "BannerPosition": "Bottom", "BannerPositionRec": "Center",
              "Andriod_Banner_ID": "", "Andriod_Intertisial_ID": "", "Andriod_Rewarded_ID": "",
              "Andriod_Rewarded_Int_ID": "", "Andriod_SecondaryAD_ID": "",
              "IOS_Banner_ID": "", "IOS_Intertisial_ID": "", "IOS_Rewarded_ID": "", "IOS_Rewarded_Int_ID": "",
              "IOS_SecondaryAD_ID": "", "delay_in_ADs": 2.0,
              # The next pause and the next free coins find an advert waiting.
              "OnAdClosedEvent": [{"target": "Ads Controller", "call": "AdsController.RequestAndLoadInterstitialAd"},
                                  {"target": "Ads Controller", "call": "AdsController.RequestAndLoadRewardedAd"}]}
    for field, o in OVERLAYS:
        fields[field] = "Ads Controller/Overlays/" + o["name"]
    return {"name": "Ads Controller", "components": [
        {"class": "AdsController", "fields": fields},
        {"class": "SecondaryAdsInitilization"},
        {"class": "SecondaryBannerAd", "fields": {"_bannerPosition": "BottomCenter"}},
        {"class": "SecondaryIntertisial"},
        {"class": "SecondaryRewarded"}],
        # Switched off: the originals the controller copies; they travel with its object.
        "children": [{"name": "Overlays", "active": False, "children": [o for _, o in OVERLAYS]}]}

# What the menu scene holds for the adverts (tools/menu_scene.py puts them in): the persistent ad
# controller with the secondary network's adapters and its overlays, the consent script, which runs
# at every load of the menu, and the relay its buttons call the controller through.
def menu_objects():
    return [controller(),
            {"name": "Consent", "components": [{"class": "GDPRScript"}]},
            {"name": "Ads Relay", "components": [{"class": "AdsRelay"}]}]

def consent_scene():
    panel = {"name": "Panel", "layer": 5, "components": [
        rect([0.5, 0.5], [0.5, 0.5], [0, 0], [760, 460]), image([0.97, 0.91, 0.78, 0.97], 28)],
        "children": [
            text("Title", "Your privacy", 48, INK, 30, 64),
            text("Explanation", "The game is paid for by adverts. You decide whether they may be chosen for you.",
                 26, [0.3, 0.2, 0.1, 1], 110, 90),
            {"name": "Status", "layer": 5, "components": [
                rect([0, 0], [1, 0], [0, 220], [-40, 50], [0.5, 0]),
                {"class": "Text", "fields": {"text": "", "font_size": 28, "color": [0.42, 0.3, 0.1, 1], "align": "center"}}]},
            button("Choose Again", "CHOOSE AGAIN", "Privacy", "PrivacyChoices.ChangeChoice", [0.5, 1], [-150, -80], (260, 84)),
            button("Back", "BACK TO MENU", "Scene Switch", "SceneSwitch.load_index", [0.5, 1], [150, -80], (260, 84), arg=0)]}
    return {"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -10]},
        {"name": "Scene Switch", "components": [{"class": "SceneSwitch"}]},
        {"name": "Privacy", "components": [{"class": "PrivacyChoices", "fields": {"status_text": "Canvas/Panel/Status"}}]},
        {"name": "Canvas", "layer": 5, "components": [{"class": "Canvas"}, rect([0, 0], [1, 1], [0, 0], [0, 0]),
                                                       image([0.2, 0.3, 0.18, 1])],
         "children": [panel]}]}

if __name__ == "__main__":
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")
    with open(os.path.join(content, "scenes", "consent.json"), "w") as f:
        f.write(json.dumps(consent_scene(), indent=1))

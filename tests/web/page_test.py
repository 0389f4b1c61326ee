#!/usr/bin/env python3
"""The game's page in Debian's headless Chromium: each case serves build/web, opens the page with a
command line in its address, and checks what the page shows or dumps.

Usage: page_test.py [--page DIR] [--game BINARY] [--shots DIR] CASE...
--game is the desktop build's binary, for the pictures to compare with; --shots keeps the browser's
pictures there (docs/ takes them as web-menu.png and web-level4.png).
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))

import devtools  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
import png  # noqa: E402
import serve  # noqa: E402
import sound  # noqa: E402

# A whole run under the software rasteriser on a busy machine: generous, as a slow run is no fault.
RUN_SECONDS = 600
LEVEL1_FRAMES = 1950
LEVEL4_FRAMES = 36000  # an upper bound: the autopilot's run ends a second after the outcome
# The main menu over the woodland, its banner up, once the player has accepted the consent form.
MENU_FRAMES = 300
MENU_SCRIPT = "content/scripts/ads_banner.txt"
LEVEL4_SHOT_FRAMES = 150
# Long enough for the fingers' moves, sent from outside while the page plays.
TOUCH_FRAMES = 240
# The menu's sound: its first seconds written to a file, and as long again heard from the page.
SOUND_FRAMES = 300
LISTEN_SECONDS = 3
# Measures what the game's audio device gives the browser, block by block, as the browser asks.
LISTEN = """(() => {
  const context = Module.SDL2.audioContext, node = Module.SDL2.audio.scriptProcessorNode;
  const feed = node.onaudioprocess;
  const heard = Module.heardByTest = {rate: context.sampleRate, frames: 0, peak: 0, squares: 0, loud: 0};
  node.onaudioprocess = (event) => {
    feed(event);
    const out = event.outputBuffer, channels = [];
    for (let c = 0; c < out.numberOfChannels; ++c) channels.push(out.getChannelData(c));
    for (let i = 0; i < out.length; ++i) {
      let loudest = 0;
      for (const data of channels) {
        heard.squares += data[i] * data[i];
        loudest = Math.max(loudest, Math.abs(data[i]));
      }
      heard.peak = Math.max(heard.peak, loudest);
      if (loudest > %r) heard.loud++;
    }
    heard.frames += out.length;
    heard.channels = channels.length;
  };
  return true;
})()""" % sound.SILENCE
AUDIO_STATE = "(Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none')"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    def __init__(self, args, autoplay=True):
        self.args = args
        self.server = serve.start(args.page)
        self.browser = devtools.Chromium(autoplay=autoplay)
        self.page = self.browser.open_page()
        self.scratch = tempfile.mkdtemp(prefix="hollowoak-web-test-")

    def close(self):
        self.browser.close()
        self.server.shutdown()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def open(self, query):
        self.page.navigate(self.server.url + "index.html?" + query)

    def run(self, query, seconds=RUN_SECONDS):
        """Opens the page on this command line and waits for the run to end; returns the dump."""
        self.open(query)
        self.page.wait_for("document.title == 'done'", seconds)
        text = self.page.evaluate("document.getElementById('dump').textContent")
        check(text, "the run ended without a dump; the page's console:\n" + "\n".join(self.page.console()[-30:]))
        return json.loads(text)

    def read_page_file(self, path, into):
        """Copies a file the game wrote inside the page out to `into`."""
        data = self.page.evaluate(
            "(() => { const b = FS.readFile(%s); let s = ''; for (let i = 0; i < b.length; i += 32768) "
            "s += String.fromCharCode.apply(null, b.subarray(i, i + 32768)); return btoa(s); })()" % json.dumps(path))
        with open(into, "wb") as f:
            f.write(base64.b64decode(data))

    def record_vibrations(self):
        """From the next page on, the vibration call is taken down in `window.vibrations` and granted, as
        a phone with a motor would."""
        self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source":
            "window.vibrations = []; Object.defineProperty(Navigator.prototype, 'vibrate', {configurable: true,"
            " value: function(ms) { window.vibrations.push(ms); return true; }});"})

    def hold_phone(self, width, height):
        self.page.send("Emulation.setDeviceMetricsOverride",
                       {"width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})

    def keep_shot(self, picture, name):
        if self.args.shots:
            os.makedirs(self.args.shots, exist_ok=True)
            shutil.copy(picture, os.path.join(self.args.shots, name))

    def desktop_run(self, arguments, output_option, name):
        """The desktop build's headless run of the same arguments, writing `output_option`'s file."""
        check(self.args.game and os.path.exists(self.args.game), "--game names no desktop binary to compare with")
        output = os.path.join(self.scratch, name)
        store = os.path.join(self.scratch, name + ".db")
        subprocess.run([self.args.game, "--headless", "--prefs", store, output_option, output] + arguments,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=RUN_SECONDS)
        return output

    def desktop_shot(self, arguments, name):
        """The desktop build's picture of the same run, rendered offscreen."""
        return self.desktop_run(arguments, "--screenshot", name)

    def desktop_sound(self, arguments, name):
        """The desktop build's --audio-out of the same run: the file's figures."""
        return sound.wav_figures(self.desktop_run(arguments, "--audio-out", name))


def compare_with_desktop(session, browser_shot, desktop_shot, what):
    session.keep_shot(desktop_shot, os.path.basename(desktop_shot))
    difference = png.mean_difference(browser_shot, desktop_shot)
    print("%s: mean difference from the desktop's picture %.2f of 255 a channel" % (what, difference))
    # The same frame of the same level, not yet the same picture: a few of the woodland's props and
    # its ground cover still take several random draws in one call, whose order the two compilers
    # choose differently, and the rasterisers differ. A blank, black or wrongly coloured frame lies
    # far beyond this.
    check(difference < 24, "%s differs from the desktop's picture by %.1f a channel" % (what, difference))


def case_menu(session):
    """The menu's first frame appears, drawn: the page's own picture of its canvas."""
    started = time.monotonic()
    session.open("frames=%d&script=%s&dump=1" % (MENU_FRAMES, MENU_SCRIPT))
    first = session.page.wait_for("window.Module && Module.firstFrameAt", RUN_SECONDS)
    print("first menu frame %.0f ms from navigation (%.1f s seen from outside)" % (first, time.monotonic() - started))
    session.page.wait_for("document.title == 'done'", RUN_SECONDS)
    dump = json.loads(session.page.evaluate("document.getElementById('dump').textContent"))
    check(dump["scene"]["name"] == "menu", "the page's run is in scene %s, not the menu" % dump["scene"])
    shot = os.path.join(session.scratch, "web-menu.png")
    session.page.screenshot(shot)
    check(png.spread(shot) > 64, "the page's canvas is blank after the menu's frames")
    session.keep_shot(shot, "web-menu.png")
    desktop = session.desktop_shot(["--frames", str(MENU_FRAMES), "--script", os.path.join(ROOT, MENU_SCRIPT)],
                                   "desktop-menu.png")
    compare_with_desktop(session, shot, desktop, "the menu")


def case_level1_script(session):
    """Level 1's script, headless in the page, reaches the cleared panel."""
    dump = session.run("headless=1&scene=1&level=0&script=content/scripts/level1.txt&frames=%d&dump=1" % LEVEL1_FRAMES)
    check(dump["level_screen"]["panel"] == 2, "level 1's script ended on panel %s, not the cleared one (2)"
          % dump["level_screen"]["panel"])


def case_autopilot_level4(session):
    """The autopilot clears level 4, headless in the page, and the level's picture matches the desktop's.
    Each enemy's death shakes the phone: the page's vibration call is taken down as it is made."""
    session.record_vibrations()
    dump = session.run("headless=1&scene=1&level=3&autopilot=1&frames=%d&dump=1" % LEVEL4_FRAMES)
    check(dump["level_screen"]["panel"] == 2, "the autopilot ended level 4 on panel %s, not the cleared one (2)"
          % dump["level_screen"]["panel"])
    vibrations = session.page.evaluate("window.vibrations")
    print("vibrations asked for: %s" % vibrations)
    check(len(vibrations) >= 2 and all(ms > 0 for ms in vibrations),
          "the two enemies died with vibrations %s, not one each" % vibrations)
    shot_args = "headless=1&scene=1&level=3&autopilot=1&frames=%d&screenshot=/tmp/level4.png&dump=1" % LEVEL4_SHOT_FRAMES
    session.run(shot_args)
    shot = os.path.join(session.scratch, "web-level4.png")
    session.read_page_file("/tmp/level4.png", shot)
    session.keep_shot(shot, "web-level4.png")
    desktop = session.desktop_shot(["--scene", "1", "--level", "3", "--autopilot", "--frames", str(LEVEL4_SHOT_FRAMES)],
                                   "desktop-level4.png")
    compare_with_desktop(session, shot, desktop, "level 4")


def case_store_survives_reload(session):
    """A value the game stored in one visit is there at the next, from the browser's own store."""
    # A run with values of its own plays on a fresh store unless it names one: this one names the
    # player's, in the browser's kept folder, as a plain visit would open it.
    first = session.run("headless=1&frames=2&prefs=/kept/prefs.db&pref=coins=1234&dump=1")
    check(first["prefs"].get("coins") == 1234, "the first visit did not store the coins: %s" % first["prefs"])
    second = session.run("headless=1&frames=2&prefs=/kept/prefs.db&dump=1")
    check(second["prefs"].get("coins") == 1234, "the second visit read %s, not the first's 1234 coins"
          % second["prefs"].get("coins"))


def case_phone_upright(session):
    """A phone held upright is asked to turn; turned to landscape, the canvas fills it at the game's aspect."""
    session.page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    session.hold_phone(390, 844)
    session.open("frames=%d&dump=1" % MENU_FRAMES)
    session.page.wait_for("window.Module && Module.firstFrameAt", RUN_SECONDS)
    turn = "getComputedStyle(document.getElementById('turn')).display"
    check(session.page.evaluate(turn) != "none", "held upright, the page does not ask to turn the phone")
    session.hold_phone(844, 390)
    session.page.wait_for(turn + " == 'none'", 10)
    box = session.page.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                                " return [r.left, r.top, r.width, r.height]; })()")
    print("landscape 844 x 390: canvas at %.0f, %.0f, %.0f x %.0f" % tuple(box))
    check(abs(box[3] - 390) < 1 and abs(box[2] / box[3] - 16 / 9) < 0.01,
          "the canvas is %.0f x %.0f in a landscape 844 x 390 screen, not its full height at 16:9" % (box[2], box[3]))
    check(abs(box[0] - (844 - box[2]) / 2) < 1, "the canvas is not centred: its left edge at %.0f" % box[0])


def touch(session, kind, points):
    session.page.send("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [{"x": x, "y": y, "id": ident} for ident, (x, y) in points.items()]})


def case_two_fingers(session):
    """A thumb on the stick walks the squirrel while a second finger drags the camera round, at once."""
    still = session.run("headless=1&scene=1&level=1&frames=1&dump=1")
    # Only play's panel lets the controls reach the squirrel: PLAY on the start panel first.
    session.open("scene=1&level=1&script=content/scripts/start_play.txt&frames=%d&dump=1" % TOUCH_FRAMES)
    session.page.wait_for("window.Module && Module.firstFrameAt", RUN_SECONDS)
    # The page is 1280 x 720, the game's reference size: the stick sits at (180, 540).
    stick, drag = (180, 540), (900, 300)
    touch(session, "touchStart", {1: stick, 2: drag})
    for step in range(1, 11):
        touch(session, "touchMove", {1: (stick[0], stick[1] - 9 * step), 2: (drag[0] + 30 * step, drag[1])})
        time.sleep(0.2)
    session.page.wait_for("document.title == 'done'", RUN_SECONDS)
    touch(session, "touchEnd", {})
    moved = json.loads(session.page.evaluate("document.getElementById('dump').textContent"))
    walked = sum((a - b) ** 2 for a, b in zip(moved["player"]["position"], still["player"]["position"])) ** 0.5
    turned = sum(a * b for a, b in zip(moved["camera"]["forward"], still["camera"]["forward"]))
    print("two fingers: walked %.1f m, camera's forward at %.2f of its start" % (walked, turned))
    check(walked > 1.0, "the stick's finger walked the squirrel only %.2f m" % walked)
    check(turned < 0.98, "the dragging finger left the camera facing as it was (%.3f)" % turned)


def case_sound(session):
    """The game's mixer sounds in the page as on the desktop, and the page's sound starts at the
    player's first touch: silent before it, playing the menu's sound after it."""
    desktop = session.desktop_sound(["--frames", str(SOUND_FRAMES)], "desktop-menu.wav")
    print("desktop's --audio-out: %s" % sound.describe(desktop))
    check(desktop["heard_seconds"] > 0.9 * desktop["seconds"], "the desktop's menu is silent: %s" % desktop)

    # Mixed in game time, the page's run and the desktop's are the same run, so the same sound.
    session.run("headless=1&frames=%d&audio-out=/tmp/menu.wav&dump=1" % SOUND_FRAMES)
    written = os.path.join(session.scratch, "page-menu.wav")
    session.read_page_file("/tmp/menu.wav", written)
    page = sound.wav_figures(written)
    print("the page's --audio-out: %s" % sound.describe(page))
    for figure in ("seconds", "peak", "rms", "heard_seconds"):
        check(abs(page[figure] - desktop[figure]) <= 0.01 * desktop[figure],
              "the page's --audio-out has %s %.4f, the desktop's %.4f" % (figure, page[figure], desktop[figure]))

    # Played: the browser's audio waits for a gesture, and a touch counts only as the finger lifts.
    session.open("frames=100000&dump=1")
    session.page.wait_for("window.Module && Module.firstFrameAt", RUN_SECONDS)
    session.page.wait_for(AUDIO_STATE + " != 'none'", RUN_SECONDS)
    before = session.page.evaluate(AUDIO_STATE)
    check(before == "suspended", "the page's audio is %s before any gesture, not waiting for one" % before)
    touch(session, "touchStart", {1: (640, 60)})
    touch(session, "touchEnd", {})
    try:
        session.page.wait_for(AUDIO_STATE + " == 'running'", 10)
    except devtools.BrowserError:
        raise Failure("the page's audio is still %s after a touch" % session.page.evaluate(AUDIO_STATE))
    session.page.evaluate(LISTEN)
    session.page.wait_for("Module.heardByTest.frames >= %d * Module.heardByTest.rate" % LISTEN_SECONDS, 60)
    heard = session.page.evaluate("Module.heardByTest")
    played = {"seconds": heard["frames"] / heard["rate"], "peak": heard["peak"],
              "rms": (heard["squares"] / max(1, heard["frames"] * heard["channels"])) ** 0.5,
              "heard_seconds": heard["loud"] / heard["rate"]}
    print("the page's audio after a touch, %d Hz: %s" % (heard["rate"], sound.describe(played)))
    # Real time, not game time, and from wherever the touch came: the same music and ambience, not
    # the same samples.
    check(played["heard_seconds"] > 0.9 * played["seconds"], "the page's audio is mostly silence: %s"
          % sound.describe(played))
    check(0.4 * desktop["rms"] < played["rms"] < 2.5 * desktop["rms"],
          "the page plays at rms %.4f, the desktop's mix is at %.4f" % (played["rms"], desktop["rms"]))
    check(played["peak"] <= 1.0, "the page's audio clips: peak %.3f" % played["peak"])


case_sound.autoplay = False


def case_bad_input(session):
    """Bad input in the address is an error line and exit code 2, as on the desktop, not a crashed page."""
    cases = [("headless=1&frames=abc&dump=1", "--frames"),
             ("headless=1&frames=5&scene=nosuch&dump=1", "no such scene"),
             ("headless=1&frames=5&pref=coins=many&dump=1", "whole number")]
    for query, said in cases:
        session.open(query)
        session.page.wait_for("document.title == 'done'", RUN_SECONDS)
        code = session.page.evaluate("Module.exitCode")
        console = "\n".join(session.page.console())
        check(code == 2, "%s: exit code %s, not 2; the page's console:\n%s" % (query, code, console[-2000:]))
        check(said in console, "%s: the console never says '%s':\n%s" % (query, said, console[-2000:]))


CASES = {name[len("case_"):]: f for name, f in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", default="build/web")
    parser.add_argument("--game")
    parser.add_argument("--shots")
    parser.add_argument("cases", nargs="+", choices=sorted(CASES))
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.page, "hollowoak.wasm")):
        print("no page in %s: ./scripts/web.sh builds it; skipped" % args.page)
        return 77
    failed = 0
    for name in args.cases:
        session = Session(args, autoplay=getattr(CASES[name], "autoplay", True))
        try:
            CASES[name](session)
            print("%s: passed" % name)
        except (Failure, devtools.BrowserError, subprocess.SubprocessError) as e:
            failed += 1
            print("%s: FAILED: %s" % (name, e))
        finally:
            session.close()
    print("%d passed, %d failed" % (len(args.cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes a level's headless script by playing it: steers the squirrel through a route of goals,
re-running the game with --dump to read where it is and where the camera looks, and keeps the
commands that got it there. The script it writes is plain input (axes, keys, presses), so the game
replays it exactly, frame for frame, and a test can check where it ends.

    tools/route_script.py ROUTE OUT [--binary build/release/app/hollowoak]

A route has one step a line (`#` starts a comment):
    level L                          the --level to play (first line)
    at F                             move the clock to frame F (idle until then)
    press Class.operation [arg]      press now
    wait N                           idle N frames
    run on|off                       hold or release LeftShift
    goto X Z [R]                     steer until within R metres (default 1) of (X, Z)
    face X Z                         turn in place toward (X, Z) until facing it
    climb X Z                        steer at (X, Z), straight up a trunk once on one, until 3 m
                                     higher and within half a metre of (X, Z): a passage has taken
                                     the squirrel into the hollow there
    descend X Z                      steer at (X, Z) until 3 m lower than where the step began, or
                                     upright on the ground within 1.5 m of (X, Z)
    take NAME                        steer at the food item NAME, wherever it has rolled; press the
                                     pick-up button when it shows, until something is carried
    reach X Z Class.operation        steer at (X, Z) until a button bound to it can be pressed
    bite NAME                        steer at the creature NAME, wherever it has gone, and bite
                                     (press Player.Attack) while it is within reach, until it is
                                     beaten: gone from the level, or its bar below 0.1
    pickup-delay N                   from now on `take` presses PICK UP N frames after it first
                                     shows, not on that frame: where a build whose floating point
                                     differs by a hair would show it a frame or two later
    until TEXT                       idle until a log line contains TEXT
    carrying | empty                 idle until something is carried / nothing is

Each decision runs the game from frame 0, so a long route takes minutes; the game is deterministic,
so every run retraces the same frames.
"""
import argparse, json, math, os, subprocess, sys, tempfile

class Game:
    def __init__(self, binary, level, content=None):
        self.binary, self.level = binary, level
        self.content = ["--content", content] if content else []
        self.lines = []          # (frame, text)
        self.frame = 0           # the next frame a command can be given for
        self.dir = tempfile.mkdtemp(prefix="route-")
        self.runs = 0
        self.axes = {}
        self.running = False
        self.pickup_delay = 0

    def emit(self, text, frame=None):
        self.lines.append((self.frame if frame is None else frame, text))

    def script_text(self):
        return "".join(f"{f} {t}\n" for f, t in self.lines)

    def state(self):
        """The dump after frame self.frame - 1, i.e. what the next command will react to."""
        script = os.path.join(self.dir, "s.txt")
        prefs = os.path.join(self.dir, "p.db")
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(prefs + suffix): os.remove(prefs + suffix)
        open(script, "w").write(self.script_text())
        out = subprocess.run([self.binary, "--headless", "--frames", str(max(1, self.frame)), "--scene", "level",
                              "--level", str(self.level), *self.content, "--prefs", prefs, "--script", script, "--dump"],
                             capture_output=True, text=True)
        self.runs += 1
        if out.returncode != 0:
            sys.exit(f"the game stopped at frame {self.frame}: {out.stderr.strip()[-400:]}")
        return json.loads(out.stdout[out.stdout.index("{"):])

    def stick(self, v, h):
        # Only changes are written: the game holds an axis until told otherwise.
        for name, value in (("Vertical", v), ("Horizontal", h)):
            if name in self.axes and abs(self.axes[name] - value) < 0.03 and (value == 0.0) == (self.axes[name] == 0.0):
                continue
            self.axes[name] = value
            self.emit(f"axis {name} {value:.2f}")

def flat(v, up):
    d = sum(a * b for a, b in zip(v, up))
    w = [a - d * b for a, b in zip(v, up)]
    n = math.sqrt(sum(a * a for a in w))
    return [a / n for a in w] if n > 1e-6 else [0.0, 0.0, 0.0]

def stick_toward(state, x, z, climbing=False):
    """Distance to (x, z) and the stick (vertical, horizontal) that moves the squirrel toward it, or
    straight up its trunk when climbing: the controller reads the stick in the camera's aim laid
    onto the surface the squirrel stands on, so the same is done here."""
    p, up = state["player"]["position"], state["player"]["up"]
    cam = state["camera"]
    aim_f = cam.get("aim_forward", cam["forward"])
    aim_r = cam.get("aim_right", [aim_f[2], 0.0, -aim_f[0]])
    n = math.hypot(x - p[0], z - p[2])
    want = [0.0, 1.0, 0.0] if climbing else [x - p[0], 0.0, z - p[2]]
    want, f, r = flat(want, up), flat(aim_f, up), flat(aim_r, up)
    v = sum(a * b for a, b in zip(want, f))
    h = sum(a * b for a, b in zip(want, r))
    m = math.hypot(v, h)
    return (n, v / m, h / m) if m > 1e-6 else (n, 0.0, 0.0)

def facing(state, x, z):
    p, f = state["player"]["position"], state["player"]["forward"]
    d = (x - p[0], z - p[2]); n = math.hypot(*d) or 1.0
    fn = math.hypot(f[0], f[2]) or 1.0
    return (d[0] * f[0] + d[1] * f[2]) / (n * fn)

def logged(state, text):
    return any(text in line for line in state["log"])

def creature(state, name):
    return next((c for c in state["creatures"] if c["name"] == name), None)

def bite(game, name, number, limit, reach=3.1, close=1.5, every=12, aim_right=0.3):
    """Close in on the creature and bite it every `every` frames once within `reach`: the bite's
    probes start at the head and look straight ahead, so the squirrel keeps turning to face it."""
    last_bite = -every
    while True:
        s = game.state()
        foe = creature(s, name)
        if foe is None or (foe["fill"] is not None and foe["fill"] < 0.1): break
        x, z = foe["position"][0], foe["position"][2]
        # Aimed a little to the right of it: the probe that meets it looks out from the left of the
        # head and a little left, and a squirrel held still by an enemy can still turn.
        p = s["player"]["position"]
        d = math.hypot(x - p[0], z - p[2]) or 1.0
        x, z = x + (z - p[2]) / d * aim_right, z - (x - p[0]) / d * aim_right
        n, v, h = stick_toward(s, x, z)
        if n > close:
            # Slowly over the last metres, so the squirrel comes to face it at the bite's length.
            slow = 1.0 if n > 2.5 else 0.5
            game.stick(v * slow, h * slow)
        else:
            # Held off: a probe that starts inside the creature's body finds nothing.
            game.stick(0.0, 0.0)
        if n > reach:
            game.frame += 3 if n < 4 else (6 if n < 8 else 15)
        else:
            if game.frame - last_bite >= every and "Player.Attack" in s["buttons"]:
                game.emit("press Player.Attack"); last_bite = game.frame
            game.frame += 3
        if game.frame > limit: sys.exit(f"line {number}: '{name}' still standing by frame {limit}")
    game.stick(0.0, 0.0)
    game.frame += 1

def play(route, game, limit=60000):
    for number, raw in enumerate(route, 1):
        words = raw.split("#")[0].split()
        if not words: continue
        op, args = words[0], words[1:]
        print(f"frame {game.frame:6d}  {' '.join(words)}", flush=True)
        if op == "level": continue
        elif op == "at": game.frame = max(game.frame, int(args[0]))
        elif op == "press": game.emit("press " + " ".join(args)); game.frame += 1
        elif op == "wait": game.frame += int(args[0])
        elif op == "pickup-delay": game.pickup_delay = int(args[0])
        elif op == "run":
            game.running = args[0] == "on"
            game.emit("hold LeftShift" if game.running else "release LeftShift"); game.frame += 1
        elif op in ("goto", "climb", "descend", "face", "take", "reach"):
            item = " ".join(args) if op == "take" else None
            if not item: x, z = float(args[0]), float(args[1])
            radius = float(args[2]) if op == "goto" and len(args) > 2 else 1.0
            until = args[2] if op == "reach" else None
            start_y = None
            slowed = False
            seen = None
            while True:
                s = game.state()
                y = s["player"]["position"][1]
                if start_y is None: start_y = y
                if item:
                    if s["player"]["carrying"]: break
                    found = [f["position"] for f in s["food"] if f["name"] == item]
                    if not found: sys.exit(f"line {number}: no food named '{item}' lying in the level")
                    x, z = found[0][0], found[0][2]
                    # Pressed `pickup_delay` frames after it first shows (see the verb).
                    if not s["player"]["pickup"] and "Player.Pickup_btn" in s["buttons"]:
                        if seen is None: seen = game.frame
                        if game.frame >= seen + game.pickup_delay: game.emit("press Player.Pickup_btn")
                    else:
                        seen = None
                    # The last steps at a walk, so the probes sweep over the item instead of the body
                    # pushing it along.
                    if game.running and not slowed and math.hypot(x - s["player"]["position"][0], z - s["player"]["position"][2]) < 3:
                        game.emit("release LeftShift"); slowed = True
                on_trunk = s["player"]["up"][1] < 0.5
                n, v, h = stick_toward(s, x, z, climbing=op == "climb" and on_trunk)
                if op == "goto" and n <= radius: break
                if op == "face" and facing(s, x, z) > 0.97: break
                if op == "reach" and until in s["buttons"]: break
                if op == "climb":
                    if y > start_y + 3.0 and n < 0.5: break
                # Or already down by it: a passage may have taken the squirrel out meanwhile.
                elif op == "descend" and (y < start_y - 3.0 or (n < 1.5 and s["player"]["up"][1] > 0.9)): break
                elif s["player"]["up"][1] < 0.5:
                    print(f"  frame {game.frame}: off the ground (up {s['player']['up']}) at {s['player']['position']}")
                game.stick(v, h)
                game.frame += 3 if op == "face" or (op == "take" and n < 3) else (6 if n < 6 else 15)
                if game.frame > limit: sys.exit(f"line {number}: no arrival by frame {limit}")
            game.stick(0.0, 0.0)
            if slowed: game.emit("hold LeftShift")
            game.frame += 1
        elif op == "bite":
            bite(game, " ".join(args), number, limit)
        elif op in ("until", "carrying", "empty"):
            text = " ".join(args)
            while True:
                s = game.state()
                if op == "until" and logged(s, text): break
                if op == "carrying" and s["player"]["carrying"]: break
                if op == "empty" and not s["player"]["carrying"]: break
                game.frame += 5
                if game.frame > limit: sys.exit(f"line {number}: never happened by frame {limit}")
        else:
            sys.exit(f"line {number}: unknown step '{op}'")
    return game.state()

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("route"); ap.add_argument("out")
    ap.add_argument("--binary", default="build/release/app/hollowoak")
    ap.add_argument("--content", help="the content folder (a copy keeps edits made meanwhile out)")
    a = ap.parse_args()
    route = open(a.route).read().splitlines()
    level = next(int(l.split()[1]) for l in route if l.split() and l.split()[0] == "level")
    game = Game(a.binary, level, a.content)
    final = play(route, game)
    # The route's leading comment heads the script.
    header = [l for l in route if l.startswith("#")]
    with open(a.out, "w") as f:
        f.write("".join(l + "\n" for l in header) + "# Written by tools/route_script.py from the route of the same name.\n")
        f.write(game.script_text())
    print(f"{game.runs} runs; ends at frame {game.frame}: panel {final['level_screen']['panel']}, "
          f"player {final['player']['position']}, counters {final['level_director']}")

if __name__ == "__main__":
    main()

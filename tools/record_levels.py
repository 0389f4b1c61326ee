#!/usr/bin/env python3
"""Writes the ten level scripts in content/scripts/ by recording the autopilot: each level is played
headless from a fresh store with --autopilot --record, the recording is replayed with --script to
check that it lands on the cleared panel and the recorded run's state hash, and only then replaces
levelN.txt. The state hash test's pinned rows are written again from the replays.

    tools/record_levels.py [--levels 1 3 ...] [--jobs 4] [--binary FILE] [--no-pin]

Without --binary it builds the release game first (the floats of the release and sanitizer builds
agree, so a recording made in one replays in the other). A level the autopilot does not clear, or a
recording that does not replay to the same state, keeps its old script and fails the command; the
others are written. Run it after any change that moves what the recordings capture (the squirrel's
controls, the creatures, the level scene), then run the level-script and state-hash tests.
"""
import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONTENT = os.path.join(ROOT, "content")
SCRIPTS = os.path.join(CONTENT, "scripts")
HASH_TEST = os.path.join(ROOT, "tests", "app", "state_hash_test.cpp")
RELEASE_BINARY = os.path.join(ROOT, "build", "release", "app", "hollowoak")
# More than any level's clock and its cut-scene: the autopilot's run ends by itself a second after
# the level's outcome shows.
FRAME_LIMIT = 30000
# The recording's last line, written by --record.
FRAMES_LINE = re.compile(r"^# (\d+) frames: replay with --frames \1$", re.M)


def build_release(jobs):
    if not os.path.exists(os.path.join(ROOT, "build", "release", "build.ninja")):
        subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "-j", str(jobs), "--target", "hollowoak"], cwd=ROOT,
                   check=True, stdout=subprocess.DEVNULL)


def play(binary, level, folder, *args):
    """One headless run of the level scene at `level` (1 to 10) from a fresh store; its dump."""
    store = os.path.join(folder, f"store-{len(os.listdir(folder))}.db")
    command = [binary, "--headless", "--scene", "level", "--level", str(level - 1), "--content", CONTENT,
               "--prefs", store, "--dump", *args]
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"the game exited {run.returncode}: {run.stderr.strip()[-600:]}")
    return json.loads(run.stdout)


def record(binary, level):
    """Records the level and checks its replay; gives (script text, frames, state hash, seconds)."""
    started = time.monotonic()
    folder = tempfile.mkdtemp(prefix=f"record-level{level}-")
    try:
        recording = os.path.join(folder, "recording.txt")
        dump = play(binary, level, folder, "--autopilot", "--frames", str(FRAME_LIMIT), "--record", recording)
        pilot = dump.get("autopilot", {})
        if pilot.get("outcome") != "cleared":
            raise RuntimeError(f"the autopilot did not clear it: {pilot.get('outcome')} at step '{pilot.get('step')}'")
        with open(recording) as f:
            text = f.read()
        found = FRAMES_LINE.search(text)
        if not found:
            raise RuntimeError("the recording has no line giving its frames")
        frames = int(found.group(1))
        replay = play(binary, level, folder, "--frames", str(frames), "--script", recording)
        if replay["level_screen"]["panel"] != 2:
            raise RuntimeError(f"the replay ended on panel {replay['level_screen']['panel']}, not the cleared one")
        if replay["state_hash"] != dump["state_hash"]:
            raise RuntimeError(f"the replay's state hash {replay['state_hash']} is not the run's {dump['state_hash']}")
        header = (f"# Level {level}: the autopilot's run (--scene level --level {level - 1}), recorded by\n"
                  f"# tools/record_levels.py: record it again rather than edit it.\n")
        return header + text, frames, replay["state_hash"], time.monotonic() - started
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def pin_hashes(hashes):
    """Writes the new hashes over the state hash test's rows for the scripts it pins."""
    with open(HASH_TEST) as f:
        source = f.read()
    pinned = []

    def row(match):
        name = match.group(1)
        level = int(re.match(r"level(\d+)\.txt", name).group(1))
        if level not in hashes:
            return match.group(0)
        pinned.append(level)
        return f'{{"{name}", "{hashes[level]}"}}'

    source = re.sub(r'\{"(level\d+\.txt)", "[0-9a-f]+"\}', row, source)
    with open(HASH_TEST, "w") as f:
        f.write(source)
    return sorted(pinned)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--levels", type=int, nargs="+", default=list(range(1, 11)), choices=range(1, 11), metavar="N")
    ap.add_argument("--jobs", type=int, default=int(os.environ.get("HO_BUILD_JOBS", "4")),
                    help="levels played at once, and the build's jobs (4)")
    ap.add_argument("--binary", help="the game to record with (the release build, built first, without it)")
    ap.add_argument("--no-pin", action="store_true", help="leave the state hash test's rows as they are")
    a = ap.parse_args()

    started = time.monotonic()
    binary = a.binary
    if not binary:
        build_release(a.jobs)
        binary = RELEASE_BINARY

    hashes, failed = {}, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        runs = {level: pool.submit(record, binary, level) for level in sorted(set(a.levels))}
        for level, run in runs.items():
            try:
                text, frames, state_hash, seconds = run.result()
            except (RuntimeError, OSError, json.JSONDecodeError, KeyError) as error:
                failed.append(level)
                print(f"level {level}: not recorded, its script kept: {error}", file=sys.stderr)
                continue
            with open(os.path.join(SCRIPTS, f"level{level}.txt"), "w") as f:
                f.write(text)
            hashes[level] = state_hash
            print(f"level {level}: {frames} frames, state hash {state_hash} ({seconds:.0f} s)")

    if hashes and not a.no_pin:
        pinned = pin_hashes(hashes)
        if pinned:
            print(f"pinned again in {os.path.relpath(HASH_TEST, ROOT)}: levels {', '.join(map(str, pinned))}")
    print(f"{len(hashes)} recorded, {len(failed)} failed, in {time.monotonic() - started:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Measures the browser build's figures and writes them into docs/BENCHMARKS.md's section on the page.

    tools/web_figures.py [--page build/web] [--native build/release/app/hollowoak] [--runs 3]

The page's transfer size (each file as a server would send it compressed), the time from navigation
to the first menu frame in headless Chromium, one headless frame of level 10 in the page against the
native release build (the dumps' perf: the median step of a frames= run, the two run in turn), and the
page's peak memory (its renderer's and the GPU process's, where the software rasteriser draws).

The memory is the page's own: each process's anonymous memory and its share of the memory it shares
(the picture's buffers between the two), read from /proc/PID/smaps_rollup every 0.1 s, the largest
sum kept. Each process's VmHWM, as before, also counts the browser's program itself: over 100 MB of
its code in each, mapped from the one file every process and tab of the browser shares, whatever
the page holds.
"""
import argparse
import datetime
import gzip
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "web"))
sys.path.insert(0, str(ROOT / "web"))

import devtools  # noqa: E402
import serve  # noqa: E402

SECTION = "## The page in a browser"
LEVEL10 = "headless=1&scene=1&level=9&frames=600&perf=1&dump=1"
RUN_SECONDS = 900


def transfer_sizes(page):
    sizes = []
    for path in sorted(Path(page).iterdir()):
        if path.is_file():
            data = path.read_bytes()
            sizes.append((path.name, len(data), len(gzip.compress(data, 9))))
    return sizes


def peak_kb(pid):
    try:
        for line in Path("/proc/%d/status" % pid).read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def own_kb(pid):
    """Anonymous memory and the process's share of shared memory, in kB."""
    own = 0
    try:
        for line in Path("/proc/%d/smaps_rollup" % pid).read_text().splitlines():
            if line.startswith(("Pss_Anon:", "Pss_Shmem:")):
                own += int(line.split()[1])
    except OSError:
        pass
    return own


class MemorySampler:
    """The peaks of the renderer's and the GPU process's own memory while it runs, in kB."""
    PERIOD = 0.1

    def __init__(self, browser_pid):
        self.browser_pid = browser_pid
        self.peaks = {"renderer": 0, "gpu-process": 0, "together": 0}
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._sample, daemon=True)
        self._thread.start()

    def _sample(self):
        while not self._stop.wait(self.PERIOD):
            kinds = chromium_processes(self.browser_pid)
            now = {kind: max((own_kb(p) for p in kinds.get(kind, [])), default=0) for kind in ("renderer", "gpu-process")}
            for kind, kb in now.items():
                self.peaks[kind] = max(self.peaks[kind], kb)
            self.peaks["together"] = max(self.peaks["together"], sum(now.values()))

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.peaks


def chromium_processes(browser_pid):
    """The browser's descendants by kind (renderer, gpu-process, ...)."""
    kinds = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
            cmdline = (entry / "cmdline").read_bytes()
        except OSError:
            continue
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        # Chromium rewrites its processes' command lines into one string, spaces between the words.
        kind = re.search(rb"--type=([^\s\0]+)", cmdline)
        kind = kind.group(1).decode() if kind else None
        if kind and descends_from(parent, browser_pid):
            kinds.setdefault(kind, []).append(int(entry.name))
    return kinds


def descends_from(pid, ancestor):
    while pid > 1:
        if pid == ancestor:
            return True
        try:
            pid = int(Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()[1])
        except OSError:
            return False
    return False


class PageRun:
    def __init__(self, page):
        self.server = serve.start(page)
        self.browser = devtools.Chromium()
        self.page = self.browser.open_page()

    def close(self):
        self.browser.close()
        self.server.shutdown()

    def dump(self, query):
        self.page.navigate(self.server.url + "index.html?" + query)
        self.page.wait_for("document.title == 'done'", RUN_SECONDS)
        return json.loads(self.page.evaluate("document.getElementById('dump').textContent"))


def first_menu_frame_ms(page):
    run = PageRun(page)
    try:
        run.page.navigate(run.server.url + "index.html?frames=30")
        return run.page.wait_for("window.Module && Module.firstFrameAt", RUN_SECONDS)
    finally:
        run.close()


def page_level10_ms(page):
    run = PageRun(page)
    try:
        return run.dump(LEVEL10)["perf"]["median_frame_ms"]
    finally:
        run.close()


def native_level10_ms(native):
    with tempfile.TemporaryDirectory() as folder:
        out = subprocess.run([native, "--headless", "--scene", "1", "--level", "9", "--frames", "600", "--perf", "--dump",
                              "--prefs", os.path.join(folder, "p.db")], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)["perf"]["median_frame_ms"]


def page_memory_mb(page):
    """Peak memory of a windowed level 10 in the page, its renderer's and the GPU process's: their own
    (sampled) and their high-water marks with the browser's program."""
    run = PageRun(page)
    try:
        sampler = MemorySampler(run.browser.process.pid)
        try:
            run.dump("scene=1&level=9&frames=120&dump=1")
        finally:
            own = sampler.stop()
        kinds = chromium_processes(run.browser.process.pid)
        renderer = max((peak_kb(p) for p in kinds.get("renderer", [])), default=0)
        gpu = max((peak_kb(p) for p in kinds.get("gpu-process", [])), default=0)
        return {"renderer": own["renderer"] / 1024, "gpu": own["gpu-process"] / 1024, "own": own["together"] / 1024,
                "renderer_hwm": renderer / 1024, "gpu_hwm": gpu / 1024}
    finally:
        run.close()


def section(sizes, first_ms, pairs, memory):
    raw = sum(s[1] for s in sizes)
    packed = sum(s[2] for s in sizes)
    page_ms = [p for p, _ in pairs]
    native_ms = [n for _, n in pairs]
    ratios = [p / n for p, n in pairs]
    load = os.getloadavg()
    lines = [SECTION, "",
             "Written by `tools/web_figures.py` from build/web in Debian's headless Chromium (software WebGL 2)",
             "and the native release build, on the same machine.", "",
             "- Date: %s UTC, load when the run began: %.1f (1 min), %.1f (5 min)" % (
                 datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), load[0], load[1]), "",
             "| figure | measured | budget |", "|---|---|---|",
             "| transfer, compressed (gzip -9) | %.1f MB (%.1f MB as stored) | ≤ 15 MB |" % (packed / 1e6, raw / 1e6),
             "| navigation to the first menu frame | %.0f ms (median of %d) | ≤ 3 s |" % (
                 statistics.median(first_ms), len(first_ms)),
             "| a headless frame of level 10, page / native | %.2f × (page %.3f ms, native %.3f ms, medians of %d "
             "interleaved runs) | ≤ 1.5 × |" % (statistics.median(ratios), statistics.median(page_ms),
                                                statistics.median(native_ms), len(pairs)),
             "| peak memory, windowed level 10 (the page's own: anonymous and its share of shared memory, sampled "
             "every 0.1 s) | %.0f MB (peaks: renderer %.0f MB, GPU process %.0f MB) | ≤ 400 MB |" % (
                 memory["own"], memory["renderer"], memory["gpu"]),
             "| the same, with the browser's program mapped in each (VmHWM) | renderer %.0f MB + GPU process %.0f MB "
             "= %.0f MB | |" % (memory["renderer_hwm"], memory["gpu_hwm"], memory["renderer_hwm"] + memory["gpu_hwm"]),
             "", "| file | stored | compressed |", "|---|---|---|"]
    lines += ["| %s | %s B | %s B |" % (name, format(a, ","), format(b, ",")) for name, a, b in sizes]
    return "\n".join(lines) + "\n"


def write_section(text, out):
    current = out.read_text() if out.exists() else "# Benchmarks\n"
    if SECTION in current:
        current = current[:current.index(SECTION)].rstrip("\n") + "\n"
    out.write_text(current + "\n" + text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", default=str(ROOT / "build" / "web"))
    parser.add_argument("--native", default=str(ROOT / "build" / "release" / "app" / "hollowoak"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--out", default=str(ROOT / "docs" / "BENCHMARKS.md"))
    args = parser.parse_args()
    sizes = transfer_sizes(args.page)
    first = [first_menu_frame_ms(args.page) for _ in range(args.runs)]
    pairs = []
    for _ in range(args.runs):
        pairs.append((page_level10_ms(args.page), native_level10_ms(args.native)))
        print("level 10 frame: page %.3f ms, native %.3f ms" % pairs[-1], flush=True)
    memory = page_memory_mb(args.page)
    text = section(sizes, first, pairs, memory)
    print(text)
    write_section(text, Path(args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())

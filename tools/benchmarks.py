#!/usr/bin/env python3
"""Runs every benchmark program of the release build and writes docs/BENCHMARKS.md.

    tools/benchmarks.py [--build build/release] [--out docs/BENCHMARKS.md] [--only NAME]

Every `bench/bench_*` program the build holds is run (a new bench/*.cpp is picked up without
editing this script), with Google Benchmark's JSON output. Benchmarks are paired by name:

    BM_<Subject>_Ours          our layer doing the work
    BM_<Subject>_Bare          the bare library doing the same work
    BM_<Subject>_OursOverBare  optional: the two alternated in one run, its `ratio` counter ours / bare

One row a subject: ours, bare, ours / bare from the two separate runs, and the alternated ratio when
there is one (the figure to trust on a busy machine: drift hits both sides alike). A benchmark of
any other name is listed on its own, with its counters.
"""

import argparse
import datetime
import json
import os
import platform
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
PAIR = re.compile(r"^BM_(?P<subject>.+)_(?P<side>Ours|Bare|OursOverBare)$")


def machine() -> list[str]:
    cpu = {}
    try:
        for line in subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout.splitlines():
            key, _, value = line.partition(":")
            cpu[key.strip()] = value.strip()
    except (OSError, subprocess.CalledProcessError):
        pass
    memory = ""
    try:
        for line in Path("/proc/meminfo").read_text().splitlines():
            if line.startswith("MemTotal:"):
                memory = f"{int(line.split()[1]) / 1024 / 1024:.1f} GiB"
    except OSError:
        pass
    out = [
        f"- CPU: {cpu.get('Model name', platform.processor() or 'unknown')}, {cpu.get('CPU(s)', '?')} logical CPUs"
        f" ({cpu.get('Thread(s) per core', '?')} threads a core), {cpu.get('Architecture', platform.machine())}",
        f"- Memory: {memory or 'unknown'}",
        f"- System: {platform.system()} {platform.release()}",
    ]
    try:
        load = os.getloadavg()
        out.append(f"- Load when the run began: {load[0]:.1f} (1 min), {load[1]:.1f} (5 min)")
    except OSError:
        pass
    return out


def commit() -> str:
    try:
        return subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def run_program(program: Path) -> list[dict]:
    out = program.parent / (program.name + ".json")
    result = subprocess.run([str(program), "--benchmark_format=json", f"--benchmark_out={out}",
                             "--benchmark_out_format=json"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    if result.returncode != 0 or not out.exists():
        print(f"{program.name}: failed (exit {result.returncode})\n{result.stderr[-2000:]}", file=sys.stderr)
        return []
    runs = json.loads(out.read_text()).get("benchmarks", [])
    out.unlink()
    # Repetitions' aggregates are left out; the mean of repetitions would be one of them.
    return [r for r in runs if r.get("run_type", "iteration") == "iteration"]


# Google Benchmark's own parts of a name, which say how it ran rather than what it measured.
RUN_SETTINGS = re.compile(r"^(real_time|process_time|manual_time|iterations:\d+|min_time:[\d.]+s?|repeats:\d+|threads:\d+)$")


def measured(run: dict) -> float:
    """Wall time for a benchmark that asked for it, else CPU time, as Google Benchmark ranks them."""
    return run["real_time"] if "/real_time" in run["name"] else run["cpu_time"]


def number(value: float) -> str:
    return f"{value:,.0f}" if abs(value) >= 1000 else f"{value:.3g}"


def time_text(run: dict) -> str:
    return f"{number(measured(run))} {run.get('time_unit', 'ns')}"


def split_name(name: str) -> tuple[str, str]:
    """The function's name and its arguments, without the run settings."""
    base, *parts = name.split("/")
    return base, "/".join(p for p in parts if not RUN_SETTINGS.match(p))


STANDARD_KEYS = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
                 "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
                 "aggregate_name", "aggregate_unit", "label", "error_occurred", "error_message"}


def counters_text(run: dict) -> str:
    parts = []
    for key, value in run.items():
        if key in STANDARD_KEYS or not isinstance(value, (int, float)):
            continue
        parts.append(f"{key} {number(value)}")
    return ", ".join(parts)


def program_section(program: str, runs: list[dict]) -> list[str]:
    subjects: dict[str, dict[str, dict]] = {}
    alone = []
    for run in runs:
        base, arguments = split_name(run["name"])
        match = PAIR.match(base)
        if not match:
            alone.append(run)
            continue
        key = match["subject"] + (f"/{arguments}" if arguments else "")
        subjects.setdefault(key, {})[match["side"]] = run
    lines = [f"## {program}", ""]
    if subjects:
        lines += ["| subject | ours | bare | ours / bare | alternated ratio |", "|---|---|---|---|---|"]
        for subject, sides in subjects.items():
            ours, bare, both = sides.get("Ours"), sides.get("Bare"), sides.get("OursOverBare")
            same_unit = ours and bare and ours["time_unit"] == bare["time_unit"] and measured(bare) > 0
            ratio = f"{measured(ours) / measured(bare):.2f} ×" if same_unit else ""
            alternated = f"{both['ratio']:.2f} ×" if both and "ratio" in both else ""
            lines.append(f"| {subject} | {time_text(ours) if ours else ''} | {time_text(bare) if bare else ''} | "
                         f"{ratio} | {alternated} |")
        lines.append("")
    if alone:
        lines += ["| benchmark (no pair) | time | counters |", "|---|---|---|"]
        for run in alone:
            lines.append(f"| {run['name']} | {time_text(run)} | {counters_text(run)} |")
        lines.append("")
    return lines


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "release"), help="the release build folder")
    parser.add_argument("--out", default=str(ROOT / "docs" / "BENCHMARKS.md"), help="the table to write")
    parser.add_argument("--only", action="append", default=[], help="run only this program (bench_NAME); repeatable")
    args = parser.parse_args()

    programs = sorted(p for p in (Path(args.build) / "bench").glob("bench_*")
                      if p.is_file() and os.access(p, os.X_OK) and p.suffix == "")
    if args.only:
        programs = [p for p in programs if p.name in args.only]
    if not programs:
        print(f"no bench_* programs in {args.build}/bench: build the release preset first", file=sys.stderr)
        return 1

    lines = ["# Benchmarks", "",
             "Written by `tools/benchmarks.py` from the release build's `bench/bench_*` programs; run it again",
             "to bring this up to date. Times are per iteration as Google Benchmark reports them (wall time",
             "where the benchmark asks for it, else CPU time). The alternated ratio runs ours and bare in turn",
             "inside one benchmark, so a busy machine slows both alike: it is the figure to compare.", "",
             f"- Date: {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC, commit {commit()}"]
    lines += machine()
    lines.append("")
    failed = []
    for program in programs:
        print(f"running {program.name}", file=sys.stderr)
        runs = run_program(program)
        if not runs:
            failed.append(program.name)
            continue
        lines += program_section(program.name, runs)
    if failed:
        lines += ["## Did not run", ""] + [f"- {name}" for name in failed] + [""]
    Path(args.out).parent.mkdir(parents=True, exist_ok=True)
    # The browser's figures come from tools/web_figures.py, which writes its own section; it stays.
    page_section = "## The page in a browser"
    old = Path(args.out).read_text() if Path(args.out).exists() else ""
    kept = "\n" + old[old.index(page_section):] if page_section in old else ""
    Path(args.out).write_text("\n".join(lines) + "\n" + kept)
    print(f"wrote {args.out}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

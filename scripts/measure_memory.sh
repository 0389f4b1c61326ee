#!/usr/bin/env bash
# The level scene's peak memory (the process's maximum resident set size), windowed and headless,
# as the median of several runs of each.
#
#   scripts/measure_memory.sh [--runs 5] [--frames 600] [--binary build/release/app/hollowoak] [-- ARGS...]
#
# A machine without a display draws the window with SDL's offscreen driver and the software GL, as
# the render tests do. Every run starts from a fresh store (level 1), beside a navigation mesh
# cache warmed by one run beforehand, as a player's second start finds it. ARGS go to every run
# (say, --settings FILE with a "render" block to try other render qualities).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
frames=600
binary=build/release/app/hollowoak
while [[ $# -gt 0 ]]; do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --frames) frames="$2"; shift 2 ;;
    --binary) binary="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "measure_memory.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ -x "$binary" ]] || { echo "measure_memory.sh: no program at $binary (build the release preset)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "measure_memory.sh: needs /usr/bin/time (the Debian package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then export SDL_VIDEODRIVER=offscreen; fi

# One run's peak in kilobytes; the store is new each time, the navigation mesh cache is shared.
peak_kb() {
    rm -f "$work/prefs.db" "$work/prefs.db-wal" "$work/prefs.db-shm" "$work/prefs.consent.json"
    /usr/bin/time -f "%M" -o "$work/time" "$binary" --scene 1 --frames "$frames" --prefs "$work/prefs.db" "$@" \
        >/dev/null 2>"$work/stderr" || { echo "measure_memory.sh: the run failed:" >&2; tail -5 "$work/stderr" >&2; exit 1; }
    tail -1 "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peaks of `runs` runs in MB, then their median.
measure() {
    local name="$1"; shift
    local all=()
    for ((i = 0; i < runs; ++i)); do all+=("$(peak_kb "$@")"); done
    local mb=()
    for kb in "${all[@]}"; do mb+=("$(awk -v k="$kb" 'BEGIN { printf "%.0f", k / 1024 }')"); done
    local med
    med=$(printf '%s\n' "${all[@]}" | median)
    printf '%-9s median %s MB   runs: %s MB\n' "$name" "$(awk -v k="$med" 'BEGIN { printf "%.0f", k / 1024 }')" "${mb[*]}"
}

peak_kb --headless "$@" >/dev/null  # bakes the navigation mesh into the cache
echo "level scene, $frames frames, median of $runs: $binary $*"
measure windowed "$@"
measure headless --headless "$@"

#!/usr/bin/env bash
# The soak: an hour of game time (216,000 frames at 60 a second) of the autopilot playing level after
# level headless from a fresh install, through the menu and the level screen's own buttons, in the
# release build. States the levels played and the peak memory a minute in and at the end, and fails
# when the end's peak is more than 1.05 times the first minute's, or when no level was cleared.
#
#   scripts/soak.sh [--frames N]
#
# The run's log and dump are kept in build/soak/.
set -euo pipefail
cd "$(dirname "$0")/.."

frames=216000
limit=1.05
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames="$2"; shift 2 ;;
    *) echo "soak: unknown argument $1 (scripts/soak.sh [--frames N])" >&2; exit 2 ;;
  esac
done

./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${HO_BUILD_JOBS:-8}" --target hollowoak >/dev/null

out=build/soak
rm -rf "$out"
mkdir -p "$out"
started=$(date +%s)
build/release/app/hollowoak --headless --autopilot-loop --frames "$frames" --prefs "$out/prefs.db" \
  --log "$out/soak.log" --dump >"$out/dump.json" 2>"$out/stderr.txt"
seconds=$(($(date +%s) - started))

# The dump is one line of JSON; the loop's figures are plain numbers in it.
number() { grep -o "\"$1\":[0-9.e+-]*" | head -n 1 | cut -d: -f2; }
section() { grep -o "\"$1\":{[^}]*}" "$out/dump.json"; }
loop=$(grep -o '"loop":{"played":[0-9]*,"cleared":[0-9]*,"failed":[0-9]*,"rounds":[0-9]*' "$out/dump.json")
played=$(echo "$loop" | number played)
cleared=$(echo "$loop" | number cleared)
failed=$(echo "$loop" | number failed)
rounds=$(echo "$loop" | number rounds)
first_peak=$(section first_minute | number peak_kb)
first_resident=$(section first_minute | number resident_kb)
end_peak=$(section end | number peak_kb)
end_resident=$(section end | number resident_kb)
if [ -z "$first_peak" ] || [ -z "$end_peak" ]; then
  echo "soak: the run gave no memory figures (see $out/)" >&2
  exit 1
fi

ratio=$(awk -v a="$end_peak" -v b="$first_peak" 'BEGIN { printf "%.3f", a / b }')
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f MB", kb / 1024 }'; }
echo "soak: $frames frames in ${seconds} s: $played levels played, $cleared cleared, $failed failed, $rounds rounds of ten"
echo "soak: after the first minute: peak $(mb "$first_peak"), resident $(mb "$first_resident")"
echo "soak: at the end:             peak $(mb "$end_peak"), resident $(mb "$end_resident")"
echo "soak: peak at the end over the first minute's: $ratio (at most $limit)"

if [ "$cleared" -eq 0 ]; then
  echo "soak: no level was cleared" >&2
  exit 1
fi
if awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r > l) }'; then
  echo "soak: the peak grew past $limit times the first minute's" >&2
  exit 1
fi

#!/usr/bin/env bash
# Sets up, builds and runs every test. The tests run in the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer), so a memory fault fails the run instead of passing by luck.
#
#   scripts/test.sh [-j N] [CTEST ARGS...]
#
# -j N (or HOLLOWOAK_JOBS=N) is how many compilers and tests run at once; the machine's cores
# otherwise. The other arguments go to the sanitizer build's ctest (`-R Store` runs those tests).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs="${HOLLOWOAK_JOBS:-$(nproc)}"
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j|--jobs) jobs="$2"; shift 2 ;;
    -j*) jobs="${1#-j}"; shift ;;
    *) ctest_args+=("$1"); shift ;;
  esac
done
case "$jobs" in
  ''|*[!0-9]*|0) echo "test: -j needs a number of jobs, not '$jobs'" >&2; exit 2 ;;
esac

./scripts/setup.sh develop
# The engine's layers first: an include against them fails at once, before anything is built.
./scripts/check_layers.sh
./scripts/check_scenes.sh
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs" "${ctest_args[@]}"
# Every test that starts a thread once more under ThreadSanitizer (those labelled `threads`, which the
# tsan preset builds and runs): the advert networks' workers, the woodland's mesh threads, the music
# made ahead, the audio device's mix in each run of the game, the software GL driver's threads.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"
# Each fuzz target for a short while: long enough to catch a reader that breaks on the seeds or
# their first mutations. scripts/fuzz.sh --runs N runs them for longer.
HO_FUZZ_BUILD_JOBS="$jobs" ./scripts/fuzz.sh --time "${HO_FUZZ_SECONDS:-30}"

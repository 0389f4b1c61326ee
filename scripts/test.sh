#!/usr/bin/env bash
# Sets up, builds and runs every test. The tests run in the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer), so a memory fault fails the run instead of passing by luck.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# The engine's layers first: an include against them fails at once, before anything is built.
./scripts/check_layers.sh
./scripts/check_scenes.sh
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)" "$@"
# Every test that starts a thread once more under ThreadSanitizer (those labelled `threads`, which the
# tsan preset builds and runs): the advert networks' workers, the woodland's mesh threads, the music
# made ahead, the audio device's mix in each run of the game, the software GL driver's threads.
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)"
# Each fuzz target for a short while: long enough to catch a reader that breaks on the seeds or
# their first mutations. scripts/fuzz.sh --runs N runs them for longer.
./scripts/fuzz.sh --time "${HO_FUZZ_SECONDS:-30}"

#!/usr/bin/env bash
# Sets up, builds and runs every test. The tests run in the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer), so a memory fault fails the run instead of passing by luck.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)" "$@"
# The tests that start threads of the game's own once more under ThreadSanitizer: the advert networks
# call back from worker threads, and the woodland makes its meshes on several. Only the programs those
# tests need are built there.
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)" -R '^(Ads|Woodland)'
# Each fuzz target for a short while: long enough to catch a reader that breaks on the seeds or
# their first mutations. scripts/fuzz.sh --runs N runs them for longer.
./scripts/fuzz.sh --time "${HO_FUZZ_SECONDS:-30}"

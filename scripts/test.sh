#!/usr/bin/env bash
# Sets up, builds and runs every test. The tests run in the sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer), so a memory fault fails the run instead of passing by luck.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize -j "$(nproc)" "$@"
# The advert tests once more under ThreadSanitizer, as their networks call back from worker threads.
# Only the programs those tests need are built there.
cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan -j "$(nproc)" -R '^Ads'

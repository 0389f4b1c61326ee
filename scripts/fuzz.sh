#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) and runs
# each with its seed corpus from content/ and fuzz/seeds/, side by side.
#
#   scripts/fuzz.sh [--time SECONDS | --runs N] [TARGET...]
#
# New inputs that reach new code are kept in build/fuzz/corpus/TARGET; a crash, hang, leak or
# sanitizer report is saved as build/fuzz/findings/TARGET/crash-* and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

limit=(-max_total_time=30)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_scene_file fuzz_script fuzz_command_line fuzz_pref_store fuzz_nav_cache fuzz_consent_file)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${HO_FUZZ_BUILD_JOBS:-8}" >/dev/null

seeds_of() {
  case "$1" in
    fuzz_scene_file) echo content/scenes tests/fixtures/content fuzz/seeds/scene_file ;;
    fuzz_script) echo content/scripts ;;
    fuzz_command_line) echo fuzz/seeds/command_line ;;
    fuzz_pref_store) echo fuzz/seeds/pref_store ;;
    fuzz_nav_cache) echo fuzz/seeds/nav_cache ;;
    fuzz_consent_file) echo fuzz/seeds/consent_file ;;
  esac
}
# Longer inputs find nothing the short ones do not, and slow every run: an authored scene is
# truncated, but its pieces stay in the corpus.
max_len_of() {
  case "$1" in
    fuzz_scene_file) echo 8192 ;;
    fuzz_pref_store) echo 16384 ;;
    # A small scene's whole mesh, so the seed is read as it is.
    fuzz_nav_cache) echo 8192 ;;
    *) echo 4096 ;;
  esac
}
dict_of() {
  case "$1" in
    fuzz_scene_file) echo fuzz/scene_file.dict ;;
    fuzz_script) echo fuzz/script.dict ;;
    fuzz_command_line) echo fuzz/command_line.dict ;;
  esac
}

pids=()
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  findings=build/fuzz/findings/$target
  mkdir -p "$corpus" "$findings"
  dict=$(dict_of "$target")
  # The store's and the consent file's targets write a file for every input; in memory it runs several times faster.
  tmp=${TMPDIR:-/tmp}
  if { [ "$target" = fuzz_pref_store ] || [ "$target" = fuzz_consent_file ]; } && [ -d /dev/shm ]; then tmp=/dev/shm; fi
  TMPDIR=$tmp build/fuzz/fuzz/$target "${limit[@]}" -max_len="$(max_len_of "$target")" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" ${dict:+-dict=$dict} \
    "$corpus" $(seeds_of "$target") >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz: ${targets[$i]}: $(grep -E '^stat::number_of_executed_units' "build/fuzz/${targets[$i]}.log" | awk '{print $2}') inputs, clean"
  else
    echo "fuzz: ${targets[$i]}: FAILED; see build/fuzz/${targets[$i]}.log and build/fuzz/findings/${targets[$i]}/" >&2
    failed=1
  fi
done
exit $failed

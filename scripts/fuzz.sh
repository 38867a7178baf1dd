#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the pack reader's libFuzzer target with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs it for SECONDS (90 by default) from
# a seed corpus of valid packs made by the build. Any crash, leak or fault found fails; its
# input is left in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

require_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

seconds=${1:-90}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINTRO_FUZZ=ON -DINTRO_SANITIZE=ON -DINTRO_WARNINGS_AS_ERRORS=ON \
  -DINTRO_BUILD_TESTS=OFF -DINTRO_BUILD_BENCHMARKS=OFF -DINTRO_BUILD_WINDOW=OFF >/dev/null
cmake --build "$build" -j "$(build_jobs)" --target intro_pack_fuzz intro_pack_seeds

# Seeds anew every run; the corpus the fuzzer grows is kept between local runs.
rm -rf "$build/seeds"
mkdir -p "$build/seeds" "$build/corpus" "$build/artifacts"
"$build/fuzz/intro_pack_seeds" "$build/seeds"

log=$build/fuzz.log
echo "Fuzzing the pack reader for $seconds s (log: $log)"
status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build/fuzz/intro_pack_fuzz" -max_total_time="$seconds" -max_len=40000 -timeout=20 \
  -rss_limit_mb=2048 -dict=fuzz/intro_pack.dict -artifact_prefix="$build/artifacts/" \
  -print_final_stats=1 "$build/corpus" "$build/seeds" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  echo "The fuzzer found a fault (exit $status); the input is in $build/artifacts/" >&2
  exit 1
fi
grep -E '^stat::number_of_executed_units|^Done ' "$log" || true
echo "fuzz: 1 passed, 0 failed"

#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/*_fuzz.cpp) with clang, libFuzzer and AddressSanitizer into
# build-fuzz/, then runs each for a bounded time from its seed corpus in fuzz/corpus/<target>.
# New inputs go to build-fuzz/corpus/, never into the repository; a crash input is left in
# build-fuzz/ and fails the run. ARENA_FUZZ_SECONDS sets the time per target (default 12).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; skipped"
  exit 0
fi
seconds=${ARENA_FUZZ_SECONDS:-12}

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DARENA_FUZZ=ON \
  -DARENA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
targets=()
for src in fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
cmake --build build-fuzz -j4 --target "${targets[@]}"

for t in "${targets[@]}"; do
  work="build-fuzz/corpus/$t"
  mkdir -p "$work" "fuzz/corpus/$t"
  echo "fuzz: $t for ${seconds}s"
  (cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 "./fuzz/$t" -max_total_time="$seconds" \
    -rss_limit_mb=2048 -print_final_stats=1 "corpus/$t" "../fuzz/corpus/$t" 2>"fuzz-$t.log") || {
    tail -40 "build-fuzz/fuzz-$t.log"
    echo "fuzz: $t failed; its log is build-fuzz/fuzz-$t.log"
    exit 1
  }
  grep -E '^stat::number_of_executed_units|^Done' "build-fuzz/fuzz-$t.log" || true
done
echo "fuzz: no crash"

#!/usr/bin/env bash
# Builds Arena and runs the whole test suite: once as shipped, a short fuzz run of the wire
# decoders, then the suite again under ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
source scripts/postgres-test-server.sh  # ARENA_TEST_POSTGRES for the service store tests

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null  # as servers are deployed
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# A short fuzz run of the wire decoders; it needs clang, and is skipped without it.
if command -v clang++ >/dev/null 2>&1; then
  ./scripts/fuzz.sh
else
  echo "test: clang++ not found; fuzz run skipped"
fi

if [ "${ARENA_SKIP_SANITIZE:-0}" != "1" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DARENA_SANITIZE=ON -DARENA_BUILD_BENCH=OFF >/dev/null
  cmake --build build-asan -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
fi

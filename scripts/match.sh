#!/usr/bin/env bash
# Builds Arena and runs the main job on the local defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target arena
# Until the match exists, the program lists its subcommands.
exec ./build/apps/arena "$@"

#!/usr/bin/env bash
# Builds Arena and runs the main job: `arena match`, a whole match of six autopilot players in
# one process. Arguments go to `arena match` (--seed, --players, --rooms, --json, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target arena
exec ./build/apps/arena match "$@"

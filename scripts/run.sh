#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the simulated adapter.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSERVOPROG_TESTS=OFF
cmake --build build -j"$(nproc)" --target servoprog-sim servoprog
exec ./build/src/app/servoprog-sim "$@"

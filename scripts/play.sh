#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it from its game folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DVZ_TESTS=OFF -DVZ_BENCH=OFF
cmake --build build
exec ./build/game/Veroraz2006 "$@"

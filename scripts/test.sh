#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test twice: a normal build, and a clang build
# with AddressSanitizer and UndefinedBehaviorSanitizer that also runs each fuzz target briefly.
# Last, a clang build with ThreadSanitizer runs the tests labelled tsan (those that use threads).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DVZ_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja -DVZ_WERROR=ON -DVZ_SANITIZE=ON -DVZ_FUZZ=ON -DVZ_BENCH=OFF
cmake --build build-san -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DVZ_WERROR=ON -DVZ_TSAN=ON -DVZ_BENCH=OFF
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L tsan --no-tests=ignore

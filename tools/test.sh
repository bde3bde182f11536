#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: unit and end-to-end
# tests, the unit tests again under AddressSanitizer + UBSan, and a short run
# of each fuzz target. Needs no display: end-to-end tests start their own.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh test

jobs=$(nproc)
fuzz_seconds="${KORVANE_FUZZ_SECONDS:-25}"

echo "== build and test (gcc)"
cmake -S . -B build -G Ninja -DKORVANE_WERROR=ON -DKORVANE_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== benchmark, short form (prints the table; a ratio never fails the build)"
bench_start=$SECONDS
tools/deps.sh bench || echo "the benchmark's peers could not be installed; the launcher is measured alone"
tests/bench/login_bench.sh --short || echo "the benchmark did not finish; the end-to-end tests above judge the launcher"
echo "benchmark stage: $((SECONDS - bench_start)) s"

echo "== Debian package: validate, install, run from /usr/bin, remove"
if [ "$(id -u)" -eq 0 ]; then
  package_start=$SECONDS
  tools/package-test.sh build
  echo "package stage: $((SECONDS - package_start)) s"
else
  echo "not run: installing the package needs root"
fi

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DKORVANE_WERROR=ON -DKORVANE_GUI=OFF -DKORVANE_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== Windows build: tests under Wine"
tools/wine-tests.sh build-win

if ! ls tests/fuzz/*_fuzz.cpp >/dev/null 2>&1; then exit 0; fi
echo "== fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKORVANE_GUI=OFF -DKORVANE_TESTS=OFF \
  -DKORVANE_FUZZ=ON -DKORVANE_SANITIZE=ON -DKORVANE_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz --output-on-failure

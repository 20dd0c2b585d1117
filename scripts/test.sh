#!/usr/bin/env bash
# Runs every test from a fresh machine: sets up the project's virtual
# environment .venv/ (system libraries with apt-get, build tools and pytest
# with pip), builds the library and its C++ tests three times (g++ plain, g++
# under AddressSanitizer + UBSan, clang with warnings as errors) and runs
# them, builds the fuzz targets and runs each for a few seconds, then installs
# the Python module into .venv/ and runs pytest.
set -euo pipefail
cd "$(dirname "$0")/.."

QX_APT_PACKAGES="libgtest-dev clang-19 libclang-rt-19-dev"
QX_PIP_PACKAGES="pytest orjson"
. scripts/setup_env.sh

jobs=$(nproc 2>/dev/null || echo 2)

stage "release build: library and C++ tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$jobs"
stage "release build: running the C++ tests"
ctest --test-dir build/release --output-on-failure -j "$jobs"

stage "sanitizer build (ASan + UBSan): library and C++ tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
stage "sanitizer build: running the C++ tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build/asan --output-on-failure -j "$jobs"

stage "clang build: library and C++ tests, warnings as errors"
CXX=clang++-19 cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build build/clang -j "$jobs"
stage "clang build: running the C++ tests"
ctest --test-dir build/clang --output-on-failure -j "$jobs"

stage "fuzz targets: a short fixed run of each (fuzz/run.sh; the README has the long run)"
QX_FUZZ_ARGS="-seed=1" bash fuzz/run.sh 10

stage "building and installing the module into .venv/"
.venv/bin/python -m pip install -q --disable-pip-version-check --no-build-isolation .
stage "running the Python tests"
.venv/bin/python -m pytest -q tests/python

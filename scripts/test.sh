#!/usr/bin/env bash
# Runs every test from a fresh machine: sets up the project's virtual
# environment .venv/ (system libraries with apt-get, build tools and pytest
# with pip), builds the library and its C++ tests three times (g++ plain, g++
# under AddressSanitizer + UBSan, clang instrumented for fuzzing with warnings
# as errors) and runs them, runs each fuzz target for a few seconds, then
# installs the Python module into .venv/ and runs pytest.
set -euo pipefail
cd "$(dirname "$0")/.."

QX_APT_PACKAGES="libgtest-dev clang-19 libclang-rt-19-dev"
# The test packages (pytest, orjson, the pinned SDKs whose types validate the
# outputs) come from tests/requirements.txt.
QX_PIP_PACKAGES="-r tests/requirements.txt"
. scripts/setup_env.sh

jobs=$(nproc 2>/dev/null || echo 2)

stage "release build: library and C++ tests"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=ON >/dev/null
cmake --build build/release -j "$jobs"
stage "release build: running the C++ tests"
ctest --test-dir build/release --output-on-failure -j "$jobs"

stage "sanitizer build (ASan + UBSan): library and C++ tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
stage "sanitizer build: running the C++ tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build/asan --output-on-failure -j "$jobs"

# One clang build serves both the C++ tests and the fuzz targets: instrumented
# for libFuzzer under ASan + UBSan, warnings as errors, and at -O0, where the
# sanitizers' instrumentation compiles in a fraction of the time it takes at
# -O1 and above.
stage "clang build (libFuzzer, ASan + UBSan, warnings as errors): library, C++ tests, fuzz targets"
CXX=clang++-19 cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" -DCMAKE_CXX_FLAGS=-Werror -DQX_BUILD_FUZZ=ON >/dev/null
cmake --build build/clang -j "$jobs"
stage "clang build: running the C++ tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build/clang --output-on-failure -j "$jobs"
stage "fuzz targets: a short fixed run of each (fuzz/run.sh; the README has the long run)"
rm -rf build/clang/fuzz-corpus
QX_FUZZ_BUILD=build/clang QX_FUZZ_CORPUS=build/clang/fuzz-corpus QX_FUZZ_ARGS="-seed=1" bash fuzz/run.sh 15

# The module is built in the release build's own tree, so the library's
# objects compiled above are used again and only the module's files compile.
# The tests stay configured there, as ctest above needs them.
stage "building and installing the module into .venv/"
.venv/bin/python -m pip install -q --disable-pip-version-check --no-build-isolation \
  -Cbuild-dir=build/release -Ccmake.define.QX_BUILD_TESTS=ON .
stage "running the Python tests"
.venv/bin/python -m pytest -q tests/python

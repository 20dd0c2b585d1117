#!/usr/bin/env bash
# Runs every test from a fresh machine: sets up the project's virtual
# environment .venv/ (system libraries with apt-get, build tools and pytest
# with pip), builds the library and its C++ tests twice (plain, and under
# AddressSanitizer + UBSan) and runs them, then installs the Python module
# into .venv/ and runs pytest.
set -euo pipefail
cd "$(dirname "$0")/.."

QX_APT_PACKAGES="libgtest-dev"
# The test packages (pytest, orjson, the pinned SDKs whose types validate the
# outputs) come from tests/requirements.txt.
QX_PIP_PACKAGES="-r tests/requirements.txt"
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

stage "building and installing the module into .venv/"
.venv/bin/python -m pip install -q --disable-pip-version-check --no-build-isolation .
stage "running the Python tests"
.venv/bin/python -m pytest -q tests/python

#!/usr/bin/env bash
# Runs every test from a fresh machine: installs what is missing, builds the
# library twice (plain, and under AddressSanitizer + UBSan) and runs the C++
# tests in both, then installs the Python module and runs pytest.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
dpkg -s libssl-dev >/dev/null 2>&1 || need+=(libssl-dev)
dpkg -s libgtest-dev >/dev/null 2>&1 || need+=(libgtest-dev)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build/asan --output-on-failure -j "$jobs"

if [ -f pyproject.toml ]; then
  python3 -m pip install -q scikit-build-core pytest orjson
  python3 -m pip install -q . 
  python3 -m pytest -q tests/python
fi

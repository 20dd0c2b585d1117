#!/usr/bin/env bash
# Runs the tests from a fresh machine.
#
#   bash scripts/test.sh          the quick check: sets up the project's virtual
#                                 environment .venv/ (system libraries with
#                                 apt-get, build tools and the test packages
#                                 with pip), builds the library, its C++ tests
#                                 and the module once (g++, release), runs the
#                                 C++ tests, installs the module into .venv/
#                                 and runs the Python tests.
#   bash scripts/test.sh --full   the quick check, then the rest of what CI
#                                 runs: the library and its C++ tests under
#                                 AddressSanitizer + UBSan (g++), the clang
#                                 build with warnings as errors, instrumented
#                                 for libFuzzer, with its C++ tests, and a
#                                 short fixed run of each fuzz target, and
#                                 the aarch64 step (scripts/aarch64.sh): the
#                                 library, its C++ tests and the fuzz
#                                 targets cross-compiled for aarch64 under
#                                 ASan + UBSan and run under qemu-user.
#
# QX_JOBS caps the parallel compile and test jobs (default: every core).
# QX_PGO=0 builds the quick check's library and module without the profile
# (python/pgo.cmake), in build/noprofile: a developer's quick loop, where a
# changed file compiles once and nothing trains. CI keeps the profile.
# QX_PORTABLE=1 builds the quick check's library, C++ tests and module with
# the JSON scans' portable branches, those every processor without SSE2
# takes (-DQX_PORTABLE=ON), in build/portable and without the profile; the
# C++ and Python tests then run on them. It shows on x86 in a minute what
# the aarch64 step would. The module it installs into .venv/ is the portable
# one until the next run without it.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: bash scripts/test.sh [--full]" >&2; }
full=0
case "${1:-}" in
  "") ;;
  --full) full=1 ;;
  -h | --help) usage; exit 0 ;;
  *) usage; exit 2 ;;
esac
[ $# -le 1 ] || { usage; exit 2; }
case "${QX_PGO:-1}" in
  1) pgo=ON release=build/release ;;
  0) pgo=OFF release=build/noprofile ;;
  *) echo "QX_PGO is 1 (the profile-guided build, the default) or 0 (none)" >&2; exit 2 ;;
esac
case "${QX_PORTABLE:-0}" in
  0) portable=OFF ;;
  1) portable=ON pgo=OFF release=build/portable ;;
  *) echo "QX_PORTABLE is 0 (the SSE2 scans on x86, the default) or 1 (the portable scans)" >&2; exit 2 ;;
esac

# Both set up the whole machine, clang (which --full and fuzz/run.sh use)
# included, so that one run of either leaves every tool in place.
QX_APT_PACKAGES="libgtest-dev clang-19 libclang-rt-19-dev"
# The test packages (pytest, orjson, the pinned SDKs whose types validate the
# outputs) come from tests/requirements.txt.
QX_PIP_PACKAGES="-r tests/requirements.txt"
. scripts/setup_env.sh

jobs=${QX_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Read by cmake --build and by the build scikit-build-core runs under pip.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
# The time since the command started, set-up included.
elapsed() { local s=$SECONDS; printf '%dm%02ds' $((s / 60)) $((s % 60)); }

# Runs one build's C++ tests (a line per test, some hundreds) into a log beside
# the build and prints the summary; on a failure it prints every line but the
# passing ones, with the failing tests' output.
run_ctest() {
  local dir=$1 log=$1/ctest.log
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir "$dir" --output-on-failure -j "$jobs" >"$log" 2>&1; then
    grep -Ev '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$log"
    echo "C++ tests failed in $dir (log: $log)" >&2
    exit 1
  fi
  grep -E 'tests passed|Total Test time' "$log"
}

# Configured as the module's build below configures it (the profile-guided
# build included, python/pgo.cmake, unless QX_PGO=0), so that the C++ tests
# run on the library the module ships and pip compiles nothing again.
stage "release build in $release: library, C++ tests and module ($jobs jobs, profile-guided: $pgo, portable scans: $portable)"
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=ON -DQX_BUILD_MODULE=ON -DQX_PGO=$pgo \
  -DQX_PORTABLE=$portable -DPython_EXECUTABLE="$PWD/.venv/bin/python" >/dev/null
cmake --build "$release" -j "$jobs"
stage "release build: running the C++ tests"
run_ctest "$release"

# The module is built in the release build's own tree, so everything
# compiled above is used again. The tests stay configured there, as ctest
# above needs them.
stage "building and installing the module into .venv/"
qx_install_module "$release/module-install.log" -Cbuild-dir="$release" -Ccmake.define.QX_BUILD_TESTS=ON \
  -Ccmake.define.QX_PGO=$pgo -Ccmake.define.QX_PORTABLE=$portable
stage "running the Python tests"
.venv/bin/python -m pytest -q tests/python
stage "quick check passed in $(elapsed)"

[ $full -eq 1 ] || exit 0

stage "sanitizer build (ASan + UBSan): library and C++ tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
stage "sanitizer build: running the C++ tests"
run_ctest build/asan

# One clang build serves both the C++ tests and the fuzz targets: instrumented
# for libFuzzer under ASan + UBSan, warnings as errors, and at -O0, where the
# sanitizers' instrumentation compiles in a fraction of the time it takes at
# -O1 and above.
stage "clang build (libFuzzer, ASan + UBSan, warnings as errors): library, C++ tests, fuzz targets"
CXX=clang++-19 cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" -DCMAKE_CXX_FLAGS=-Werror -DQX_BUILD_FUZZ=ON >/dev/null
cmake --build build/clang -j "$jobs"
stage "clang build: running the C++ tests"
run_ctest build/clang
stage "fuzz targets: a short fixed run of each (fuzz/run.sh; the README has the long run)"
rm -rf build/clang/fuzz-corpus
QX_FUZZ_BUILD=build/clang QX_FUZZ_CORPUS=build/clang/fuzz-corpus QX_FUZZ_ARGS="-seed=1" bash fuzz/run.sh 15
# Last, so that it replays the corpus the fuzz runs above have just grown.
stage "aarch64 step (scripts/aarch64.sh): cross build under ASan + UBSan, C++ tests and fuzz inputs under qemu-user"
QX_JOBS=$jobs QX_FUZZ_CORPUS=build/clang/fuzz-corpus bash scripts/aarch64.sh
stage "full run passed in $(elapsed)"

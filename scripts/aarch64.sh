#!/usr/bin/env bash
# The aarch64 step of the full run (scripts/test.sh --full), which also runs
# alone:
#   bash scripts/aarch64.sh
# On x86-64 the JSON scans take their SSE2 branches; every other processor
# takes the portable ones. This step compiles and runs those: it
#   - installs what it needs (apt-get, once): Debian's cross g++
#     (g++-aarch64-linux-gnu), qemu-user, and the aarch64 libraries beside the
#     host's (dpkg's second architecture arm64): libssl-dev, and the C and C++
#     run-time and the sanitizers' run-time libraries that qemu-aarch64 runs
#     the programs with;
#   - builds googletest for aarch64 from Debian's sources (/usr/src/googletest)
#     into build/aarch64-gtest;
#   - cross-compiles the library, its C++ tests and the fuzz targets (with a
#     plain main that replays inputs, fuzz/replay.cpp, as libFuzzer is clang's)
#     under AddressSanitizer + UBSan in build/aarch64
#     (cmake/aarch64-linux-gnu.cmake);
#   - runs every C++ test under qemu-user (ctest runs each program through
#     qemu-aarch64, the toolchain's CMAKE_CROSSCOMPILING_EMULATOR), and checks
#     that as many passed as the test program lists;
#   - replays the fuzz targets' seeds (fuzz/seeds.sh) and the saved corpus
#     (QX_FUZZ_CORPUS/<target>/, default build/fuzz-corpus, where there is one)
#     through the aarch64 fuzz targets.
# Each run of a test shard and each fuzz target's replay has a time limit
# (below), so that a test or an input that never returns fails the step, named,
# instead of holding it up.
# QX_JOBS caps the parallel compile and test jobs (default: every core).
#
# The build is at -O1, not the -O0 of the x86 sanitizer build: every
# instruction runs emulated, so the run's time follows the code's speed; -O1
# keeps ASan's and UBSan's checks and compiles in two thirds of the time -O2
# takes. Asserts stay on. LeakSanitizer cannot stop the threads of a program
# under qemu-user, so leaks are looked for in the x86 builds only. Python is
# not run on aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."

# cmake and ninja in .venv/ (the test packages are the Python tests' only).
QX_APT_PACKAGES="googletest"
QX_PIP_PACKAGES=""
. scripts/setup_env.sh

jobs=${QX_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build/aarch64
gtest=build/aarch64-gtest
corpus=${QX_FUZZ_CORPUS:-build/fuzz-corpus}
# The C++ tests run as this many shards of the test program (CMakeLists.txt,
# QX_TEST_SHARDS): a start costs seconds under qemu, a start per test would
# double the run. Enough of them that the longest (a shard holding one of
# the tests of a minute) ends with the rest.
shards=32
# The time limits, in seconds, of a shard (ctest --timeout; the compile
# checks too) and of a fuzz target's replay of its seeds and corpus. The
# longest shard took 40 to 44 s with 4 jobs, load average 4 to 9 (a test of
# 31 s in it); the longest replay 10 to 12 s, the response target over its
# seeds and a corpus of 1,000 inputs (5,700 for the five targets). A loaded
# machine takes up to twice as long, and a corpus grows with each fuzz run:
# the limits leave room for both and still stop a run that never ends within
# minutes.
shard_limit=300
replay_limit=120
elapsed() { local s=$((SECONDS - $1)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

# qemu-user takes settings from QEMU_* variables (the library root, the CPU,
# a system call trace, ...) and googletest from GTEST_* ones (a filter, a
# repeat count, a brief output without the lines naming each test): the
# caller's would change what runs here, and how it reads. The programs run
# with / as their library root: qemu-aarch64 -L /, the toolchain file's
# CMAKE_CROSSCOMPILING_EMULATOR (which says why).
unset "${!QEMU_@}" "${!GTEST_@}"
qemu=(qemu-aarch64 -L /)

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  stage "adding the arm64 architecture to dpkg"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo dpkg --add-architecture arm64
fi
# qx_apt_install updates the package lists first whenever anything is
# missing, so the arm64 lists come in with the first install.
qx_apt_install g++-aarch64-linux-gnu qemu-user libssl-dev:arm64 libc6:arm64 libstdc++6:arm64 libasan8:arm64 \
  libubsan1:arm64

toolchain=$PWD/cmake/aarch64-linux-gnu.cmake
if [ ! -f "$gtest/lib/libgtest.a" ]; then
  stage "googletest for aarch64 in $gtest"
  cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -Wno-deprecated -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$PWD/$gtest" >/dev/null
  cmake --build "$gtest/build" -j "$jobs" >/dev/null
  cmake --install "$gtest/build" >/dev/null
fi

stage "aarch64 build in $build (cross g++, ASan + UBSan, -O1): library, C++ tests, fuzz targets ($jobs jobs)"
started=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$PWD/$gtest" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DQX_SANITIZE=ON -DQX_FUZZ_REPLAY=ON \
  -DQX_TEST_SHARDS="$shards" >/dev/null
cmake --build "$build" -j "$jobs"
stage "aarch64 build: compiled in $(elapsed $started)"

stage "aarch64 build: running the C++ tests under qemu-user (each shard within ${shard_limit}s)"
started=$SECONDS
log=$build/ctest.log
# The JUnit report keeps each shard's whole output (ctest would cut a passing
# test's at 1 KiB), whose closing line counts the tests that passed.
junit=$PWD/$build/ctest-junit.xml
if ! ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$build" --output-on-failure --output-junit "$junit" --test-output-size-passed 1048576 \
      --timeout "$shard_limit" -j "$jobs" >"$log" 2>&1; then
  grep -Ev '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$log"
  # googletest writes "[ RUN      ] Suite.Name" as a test starts, and
  # "[       OK ]" or "[  FAILED  ]" with its name as it ends: a test started
  # and never ended is the one its shard was running when it crashed or ran
  # out of time. (ctest shows each failed shard's output in one piece.)
  awk '$1 == "[" && $2 == "RUN" && $3 == "]" { running[$4] = 1 }
       ($2 == "OK" || $2 == "FAILED") && $3 == "]" { delete running[$4] }
       END { for (t in running) print "C++ test " t " was running when its shard stopped (crashed or timed out)" }' \
    "$log" >&2
  echo "C++ tests failed on aarch64 (log: $log)" >&2
  exit 1
fi
grep -E 'tests passed|Total Test time' "$log"
# Every test the program lists must have run, and passed, in some shard: a
# shard that runs none, or a test skipped on aarch64, fails the step.
listed=$(ASAN_OPTIONS=detect_leaks=0 timeout --kill-after=10 "$shard_limit" "${qemu[@]}" "$build/qx_tests" \
  --gtest_list_tests | grep -c '^  ') || true
passed=$(grep -o '\[  PASSED  \] [0-9]* test' "$junit" | awk '{ n += $4 } END { print n + 0 }')
echo "$passed C++ tests passed on aarch64 in $shards shards"
if [ "$passed" != "$listed" ]; then
  echo "the C++ test program lists ${listed:-no} tests, but $passed passed on aarch64 (log: $log)" >&2
  exit 1
fi
stage "aarch64 build: C++ tests ran in $(elapsed $started)"

# The targets side by side, each over its seeds and its saved corpus. A
# target writes each input's path before running it, so the last path in a
# failing target's log is the input that failed, or that it was still
# running when it ran out of time.
stage "aarch64 build: replaying the fuzz targets' seeds, and their corpus in $corpus/ where there is one, under qemu-user (each target within ${replay_limit}s)"
started=$SECONDS
seeds=$build/fuzz-seeds
bash fuzz/seeds.sh "$seeds"
pids=()
targets=(json config request response stream)
for t in "${targets[@]}"; do
  inputs=("$seeds/$t")
  [ -d "$corpus/$t" ] && inputs+=("$corpus/$t")
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 timeout --kill-after=10 "$replay_limit" \
    "${qemu[@]}" "$build/fuzz/fuzz_$t" "${inputs[@]}" >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]} tlog=$build/fuzz-${targets[$i]}.log
  status=0
  wait "${pids[$i]}" || status=$?
  if [ $status -eq 0 ]; then
    from_corpus=0
    [ -d "$corpus/$t" ] && from_corpus=$(find "$corpus/$t" -type f | wc -l)
    echo "$t: $(tail -n 1 "$tlog") ($(find "$seeds/$t" -type f | wc -l) seeds, $from_corpus from the corpus)"
  else
    tail -n 60 "$tlog" | cut -c 1-600
    # timeout exits with 124 when its limit stopped the target (137 when it
    # had to kill it).
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
      echo "fuzz target $t did not end within ${replay_limit}s on aarch64: the last input named above (log: $tlog)" >&2
    else
      echo "fuzz target $t failed on aarch64: the last input named above (log: $tlog)" >&2
    fi
    failed=1
  fi
done
[ $failed -eq 0 ] || exit 1
stage "aarch64 build: fuzz inputs replayed in $(elapsed $started)"

#!/usr/bin/env bash
# Builds the fuzz targets (clang, the tree under ASan + UBSan) and runs each
# for a fixed time, seeded with the recorded payloads.
#   bash fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
# TARGET is one of json config request response stream (all by default).
# The build is build/fuzz (optimised), or QX_FUZZ_BUILD, an existing build
# configured with -DQX_BUILD_FUZZ=ON (scripts/test.sh passes its own).
# QX_FUZZ_ARGS adds libFuzzer flags (say "-seed=1" for a repeatable run, or
# "-fork=4" to use four cores). New inputs that widen coverage are kept in
# build/fuzz-corpus/<target>/ (or under QX_FUZZ_CORPUS) and seed the next
# run; a crash leaves its input in build/fuzz-artifacts/ and fails the run. Expects clang++-19 (or
# $QX_FUZZ_CXX), cmake and ninja on PATH; scripts/test.sh sets those up.
# QX_JOBS caps the compile jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(json config request response stream)
# shellcheck disable=SC2206
extra=(${QX_FUZZ_ARGS:-})

build=${QX_FUZZ_BUILD:-build/fuzz}
seeds=build/fuzz-seeds

echo "==> fuzz build in $build (clang, ASan + UBSan, libFuzzer)"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CXX=${QX_FUZZ_CXX:-clang++-19} cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQX_BUILD_FUZZ=ON -DQX_BUILD_TESTS=OFF >/dev/null
fi
# The build prints a [n/N] line per file, so a first build is never silent.
cmake --build "$build" -j "${QX_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# The seeds (fuzz/seeds.sh says which).
bash fuzz/seeds.sh "$seeds"

mkdir -p build/fuzz-artifacts
for t in "${targets[@]}"; do
  corpus=${QX_FUZZ_CORPUS:-build/fuzz-corpus}/$t
  log=build/fuzz-artifacts/$t.log
  mkdir -p "$corpus"
  # The stream target reads at most 1024 bytes after its one to three
  # leading bytes; longer inputs would only be cut.
  own=()
  [ "$t" = stream ] && own=(-max_len=1027)
  echo "==> fuzzing $t for ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 "$build/fuzz/fuzz_$t" \
      -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
      -artifact_prefix="build/fuzz-artifacts/$t-" "${own[@]}" "${extra[@]}" "$corpus" "$seeds/$t" >"$log" 2>&1; then
    tail -n 60 "$log" | cut -c 1-600
    echo "fuzz target $t failed: its input is in build/fuzz-artifacts/ (log: $log)" >&2
    exit 1
  fi
  # The executions: a single process ends with its final stats ("Done N
  # runs in S second(s)"); under -fork, which prints none, the last status
  # line of the jobs ("#N: cov: ... time: Ss ...") counts those of the jobs
  # finished by then.
  awk -v target="$t" '
    /^stat::number_of_executed_units:/ { runs = $2 }
    /^Done [0-9]+ runs in/ { secs = $5 }
    /^#[0-9]+: cov:/ {
      forked = substr($1, 2, length($1) - 2)
      for (i = 1; i < NF; i++) if ($i == "time:") { forked_secs = $(i + 1); sub(/s$/, "", forked_secs) }
    }
    END {
      if (runs == "") { runs = forked; secs = forked_secs }
      if (runs == "") print target ": no count of executions in the log"
      else printf "%s: %s executions in %s s\n", target, runs, secs
    }' "$log"
done

#!/usr/bin/env bash
# Writes the fuzz targets' seeds into DIR/<target>/ (DIR emptied first), from
# the recorded payloads and fuzz/seeds/<target>/ (inputs made to reach a
# path the payloads miss: fuzz/seeds/json/strings-plain-runs-and-escapes.json
# has strings whose runs of plain bytes end just before escapes at the places
# where the portable string decoder once wrote past its room):
#   bash fuzz/seeds.sh DIR
# DIR, relative to the caller's directory or absolute, must lie under the
# project's build/ (it is removed first, so nothing outside may be named).
# fuzz/run.sh seeds libFuzzer with them; scripts/aarch64.sh replays them.
#
# Seeds: whole payloads; for the stream target, which reads one format per
# input chosen by its first byte ("0" Open Responses, "1" Chat Completions,
# "2" Anthropic Messages; "3" to "5" the same with an allocation failure chosen
# by the next two bytes) and cuts inputs at 1024 bytes, every recorded event
# alone and the events of each stream in runs of consecutive lines below that
# size, each run once more with a failing allocation.
set -euo pipefail
[ $# -eq 1 ] && [ -n "$1" ] || { echo "usage: bash fuzz/seeds.sh DIR" >&2; exit 2; }
# DIR and the project's build/ as absolute paths with no "." or ".." and no
# links left (realpath -m: DIR need not exist yet), taken before the cd.
seeds=$(realpath -m -- "$1")
root=$(realpath -m -- "$(dirname "$0")/..")
case "$seeds/" in
  "$(realpath -m -- "$root/build")"/?*/) ;;
  *) echo "fuzz/seeds.sh: $1 is not a directory under $root/build/; refusing to empty it" >&2; exit 2 ;;
esac
cd "$root"
recorded=tests/data/recorded

rm -rf "$seeds"
mkdir -p "$seeds"/{json,config,request,response,stream}
cp "$recorded"/*-request-*.json "$seeds/request/"
cp "$recorded"/*-response-*.json "$seeds/response/"
cp "$recorded"/*.json "$seeds/json/"
cp fuzz/seeds/config/* "$seeds/config/"
cp fuzz/seeds/json/* "$seeds/json/"
# Writes the run of events gathered so far as a stream seed, and again with
# a failing allocation (the call and the allocation vary with the run).
flush_run() {
  [ -z "$run" ] && return 0
  runs=$((runs + 1))
  printf '%s%s' "$fmt" "$run" > "$seeds/stream/$base-run$runs.jsonl"
  printf "%s\\$(printf '%03o' $((runs * 7 % 256)))\\$(printf '%03o' $((runs * 13 % 256)))%s" \
    "$((fmt + 3))" "$run" > "$seeds/stream/$base-run$runs-fail.jsonl"
  run=""
}
for f in "$recorded"/*.jsonl; do
  base=$(basename "$f" .jsonl)
  case "$base" in
    responses-*) fmt=0 ;;
    chat-*) fmt=1 ;;
    *) fmt=2 ;;
  esac
  n=0
  run=""
  runs=0
  while IFS= read -r line || [ -n "$line" ]; do
    [ -z "$line" ] && continue
    n=$((n + 1))
    printf '%s%s' "$fmt" "$line" > "$seeds/stream/$base-$n.json"
    printf '%s' "$line" > "$seeds/json/$base-$n.json"
    if [ $(( ${#run} + ${#line} + 1 )) -ge 1023 ]; then flush_run; fi
    run="$run$line"$'\n'
  done < "$f"
  flush_run
done

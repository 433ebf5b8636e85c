#!/usr/bin/env bash
# Builds the libFuzzer targets, checks the fuzzing set-up (a sanitizer report
# fails a fuzzer; jobs and workers run), then runs each fuzzer for a bounded
# time (seconds, $1). One input that takes more than 25 s counts as a hang,
# so no run can go on beyond its time by much.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers
ctest --test-dir build-fuzz -L fuzz-setup --output-on-failure
shopt -s nullglob
for f in build-fuzz/fuzzers/*; do
  [[ -x "$f" ]] || continue
  name=$(basename "$f")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus" build-fuzz/artifacts
  seeds=()
  [[ -d "fuzz/seeds/$name" ]] && seeds=("fuzz/seeds/$name")
  echo "fuzz: $name for ${seconds}s"
  # What fails is kept in build-fuzz/artifacts/, not in the source tree.
  "$f" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="build-fuzz/artifacts/$name-" "$corpus" "${seeds[@]}" 2>&1 | tail -3
done

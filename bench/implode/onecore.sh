#!/usr/bin/env bash
# The one-core compressor side by side with the baseline compressor and the
# reference (StormLib's implode) on the elf, source and prose data sets, as the
# OneCoreSideBySide benchmarks of implode_bench run them: the three in turn,
# the medians of the speeds and of the per-turn ratios.
#
# usage: bench/implode/onecore.sh [BUILD_DIR]
#   BUILD_DIR  build folder holding bin/implode_bench (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
bench=$build/bin/implode_bench
[[ -x $bench ]] || { echo "onecore.sh: no $bench; build the implode_bench target first" >&2; exit 1; }

"$bench" --benchmark_filter='^OneCoreSideBySide/' --benchmark_format=csv 2>/dev/null |
  awk -F, '
    NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i } next }
    function get(name) { return (name in col) ? $col[name] : "" }
    function num(v, f) { return v == "" ? "-" : sprintf(f, v) }
    {
      name = $1; gsub(/"/, "", name); split(name, part, "/")
      setting = part[2] "/" part[3] "/" part[4]
      if (get("error_occurred") == "true") { printf "%-18s failed: %s\n", setting, get("error_message"); next }
      printf "%-18s %8s %8s %8s | %8s %8s | %9s %8s %9s\n", setting,
        num(get("today_MBps"), "%.2f"), num(get("baseline_MBps"), "%.2f"), num(get("reference_MBps"), "%.2f"),
        num(get("today_over_baseline"), "%.3f"), num(get("today_over_reference"), "%.3f"),
        num(get("output") / 1000, "%.1f"), num(get("vs_baseline"), "%d"),
        get("reference_output") == "" ? "-" : sprintf("%.1f", get("reference_output") / 1000)
      label = get("label"); gsub(/"/, "", label)
      if (label != "") printf "  %s\n", label
    }
    BEGIN {
      printf "%-18s %8s %8s %8s | %8s %8s | %9s %8s %9s\n", "setting", "today", "baseline",
        "reference", "t/base", "t/ref", "today kB", "vs base", "ref kB"
    }
    END {
      print "MB/s of the input on one core (medians of the turns); t/base, t/ref: medians of"
      print "the per-turn speed ratios; vs base: today'"'"'s bytes less the baseline'"'"'s (never above 0)."
    }'

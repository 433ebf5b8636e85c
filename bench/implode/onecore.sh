#!/usr/bin/env bash
# The one-core compressor side by side with the baseline compressor and the
# reference (StormLib's implode) on the elf and source data sets: medians of
# several runs of each, the runs of all three interleaved at random so that
# the load of a busy machine falls on all of them alike.
#
# usage: bench/implode/onecore.sh [BUILD_DIR [REPETITIONS]]
#   BUILD_DIR    build folder holding bin/implode_bench (default: build)
#   REPETITIONS  runs of each benchmark (default 9)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
runs=${2:-9}
bench=$build/bin/implode_bench
[[ -x $bench ]] || { echo "onecore.sh: no $bench; build the implode_bench target first" >&2; exit 1; }

"$bench" --benchmark_filter='^(Encode|BaselineEncode|ReferenceEncode)OneCore/(elf|source)/' \
  --benchmark_repetitions="$runs" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
  awk -F, '
    # name, iterations, real_time, cpu_time, time_unit, bytes_per_second, items_per_second,
    # label, error_occurred, error_message, input, output, ratio_pct, vs_baseline
    NR == 1 { next }
    {
      name = $1; gsub(/"/, "", name)
      split(name, part, "/")
      kind = part[1]; sub(/OneCore$/, "", kind)
      setting = part[2] "/" part[3] "/" part[4]
      if ($9 == "true") { error[setting, kind] = $10; next }
      # the median of several runs, or the one run there is
      if (name ~ /_(mean|stddev|cv)$/ || (name !~ /_median$/ && (setting, kind) in speed)) next
      speed[setting, kind] = $6 / 1e6
      size[setting, kind] = $12
      delta[setting, kind] = $14
    }
    function show(v) { return v == "" ? "-" : sprintf("%.2f", v) }
    function whole(v) { return v == "" ? "-" : sprintf("%d", v) }
    function kb(v) { return v == "" ? "-" : sprintf("%.1f", v / 1000) }
    function ratio(a, b) { return (a == "" || b == "") ? "-" : sprintf("%.2f", a / b) }
    END {
      printf "%-18s %8s %8s %8s | %8s %8s %8s | %9s %9s %9s\n", "setting", "today", "baseline",
        "reference", "t/base", "t/ref", "base/ref", "today kB", "vs base", "ref kB"
      count = split("elf/raw/1024 elf/raw/4096 elf/coded/1024 elf/coded/4096 " \
                    "source/raw/1024 source/raw/4096 source/coded/1024 source/coded/4096", order, " ")
      for (i = 1; i <= count; i++) {
        s = order[i]
        printf "%-18s %8s %8s %8s | %8s %8s %8s | %9s %9s %9s\n", s, show(speed[s, "Encode"]),
          show(speed[s, "BaselineEncode"]), show(speed[s, "ReferenceEncode"]),
          ratio(speed[s, "Encode"], speed[s, "BaselineEncode"]),
          ratio(speed[s, "Encode"], speed[s, "ReferenceEncode"]),
          ratio(speed[s, "BaselineEncode"], speed[s, "ReferenceEncode"]),
          kb(size[s, "Encode"]), whole(delta[s, "Encode"]), kb(size[s, "ReferenceEncode"])
        for (k in error) { split(k, e, SUBSEP); if (e[1] == s) printf "  %s: %s\n", e[2], error[k] }
      }
      print "MB/s of the input, medians; t/base, t/ref, base/ref: speed over speed;"
      print "today kB, ref kB: the streams in kB; vs base: today'"'"'s bytes less the baseline'"'"'s (never above 0)."
    }'

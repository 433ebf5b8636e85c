#!/usr/bin/env bash
# Runs the independent implode codecs side by side with ours on the same
# streams (4096-byte dictionary): dynamite (raw literals only) and
# node-pkware, and prints sizes, ratios and speeds.  Noisy: compare the
# columns of one run with each other, not with another day's.
#
# usage: bench/implode/oracles.sh [BUILD_DIR [FILE...]]
#   BUILD_DIR  build folder holding bin/implode and bin/implode_bench (default: build)
#   FILE       inputs (default: the first 614400 bytes of bin/implode_bench as
#              the executable, the test data's text, 614400 random bytes)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
shift || true
tool=$build/bin/implode
oracles=$top/tests/oracles
npk=$oracles/node_modules/node-pkware/dist/bin
[[ -x $tool ]] || { echo "oracles.sh: no $tool; build the implode target first" >&2; exit 1; }
command -v dynamite >/dev/null || { echo "oracles.sh: dynamite is missing (scripts/deps.sh)" >&2; exit 1; }
[[ -d $oracles/node_modules/node-pkware ]] || { echo "oracles.sh: node-pkware is missing (scripts/deps.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=("$@")
if ((${#files[@]} == 0)); then
  head -c 614400 "$build/bin/implode_bench" > "$work/exe"
  cp "$top/tests/data/implode/text64009.plain" "$work/text"
  head -c 614400 /dev/urandom > "$work/random"
  files=("$work/exe" "$work/text" "$work/random")
fi

now() { date +%s.%N; }
# seconds per run of a command, over at least one second of runs
per_run() {
  local runs=0 start end
  start=$(now)
  while :; do
    "$@" >/dev/null 2>&1
    runs=$((runs + 1))
    end=$(now)
    awk -v s="$start" -v e="$end" 'BEGIN { exit !(e - s >= 1.0) }' && break
  done
  awk -v s="$start" -v e="$end" -v n="$runs" 'BEGIN { printf "%.6f", (e - s) / n }'
}
mbps() { awk -v b="$1" -v t="$2" 'BEGIN { printf "%.1f", b / t / 1e6 }'; }
pct() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", 100 * a / b }'; }

printf '%-8s %-5s %9s | %8s %8s %8s | %10s %10s %10s | %8s %8s\n' \
  file mode bytes ours% npk% npk/ours dec-ours dec-dyn dec-npk enc-ours enc-npk
for f in "${files[@]}"; do
  size=$(stat -c %s "$f")
  for mode in raw coded; do
    flag=(); [[ $mode == coded ]] && flag=(-a)
    "$tool" "${flag[@]}" "$f" "$work/s.pk"
    ours=$(stat -c %s "$work/s.pk")
    enc_ours=$(mbps "$size" "$(per_run "$tool" "${flag[@]}" "$f" "$work/t.pk")")
    dec_ours=$(mbps "$size" "$(per_run "$tool" -x "$work/s.pk" "$work/t.out")")
    dec_dyn=-
    if [[ $mode == raw ]]; then
      timeout 60 dynamite "$work/s.pk" "$work/d.out" >/dev/null
      cmp -s "$work/d.out" "$f" || { echo "oracles.sh: dynamite output differs for $f" >&2; exit 1; }
      dec_dyn=$(mbps "$size" "$(per_run timeout 60 dynamite "$work/s.pk" "$work/d.out")")
    fi
    node "$npk/explode.js" "$work/s.pk" --output="$work/n.out"
    cmp -s "$work/n.out" "$f" || { echo "oracles.sh: node-pkware output differs for $f" >&2; exit 1; }
    dec_npk=$(mbps "$size" "$(per_run node "$npk/explode.js" "$work/s.pk" --output="$work/n.out")")
    npk_mode=--binary; [[ $mode == coded ]] && npk_mode=--ascii
    node "$npk/implode.js" "$f" "$npk_mode" --large --output="$work/n.pk"
    npk_bytes=$(stat -c %s "$work/n.pk")
    enc_npk=$(mbps "$size" "$(per_run node "$npk/implode.js" "$f" "$npk_mode" --large --output="$work/n.pk")")
    printf '%-8s %-5s %9d | %8s %8s %8s | %10s %10s %10s | %8s %8s\n' \
      "$(basename "$f")" "$mode" "$size" "$(pct "$ours" "$size")" "$(pct "$npk_bytes" "$size")" \
      "$(awk -v a="$npk_bytes" -v b="$ours" 'BEGIN { printf "%.2f", a / b }')" \
      "$dec_ours" "$dec_dyn" "$dec_npk" "$enc_ours" "$enc_npk"
  done
done
echo "MB/s of the plain bytes; dec-ours and enc-ours time the whole implode program"
echo "(start-up, file I/O: the whole decode, which also checks for the end code);"
echo "dec-dyn, dec-npk and enc-npk time the whole dynamite and node programs too"
echo "(node's own start-up alone takes $(per_run node -e '') s a run)."
echo "ours% and npk%: stream size as a share of the input; npk/ours: node-pkware's size over ours."

#!/usr/bin/env bash
# Benchmark of tagsnp --method greedy --diploid beside plain greedy on the
# same generated panels (founder mosaics, two members a type, about 1 % of
# the consensus masked), one run each, in the same run of this script.
#
#   bench/diploid.sh [--quick] [BUILD_DIR]
#
# Prints a markdown table: types, SNPs, tags and seconds and peak memory
# (/usr/bin/time -v) of each, and the ratio of the diploid run to the plain
# one; the core count and the thread count (BENCH_THREADS, default 0:
# every core) go in the first line. --quick: T = 50 and 100 at
# L = 1,000 only. BENCH_TIMEOUT limits one run (default 900 s).
set -euo pipefail

program=bench/diploid.sh
source "$(dirname "${BASH_SOURCE[0]}")/args.sh"
run_limit=${BENCH_TIMEOUT:-900}
threads=${BENCH_THREADS:-0}
[[ -x /usr/bin/time ]] || { echo "$program: error: /usr/bin/time is needed" >&2; exit 1; }
if [[ ! -x $build_dir/bin/tagsnp || ! -x $build_dir/bin/tagsnp-diploid-genpanel ]]; then
  [[ -f $build_dir/CMakeCache.txt ]] || cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$build_dir" --target tagsnp tagsnp-diploid-genpanel -j "$(nproc)" >&2
fi
tagsnp=$build_dir/bin/tagsnp
genpanel=$build_dir/bin/tagsnp-diploid-genpanel
work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-diploid.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs tagsnp with the given options on panel $1; prints "tags seconds MB".
measure() {
  local panel=$1; shift
  local log=$work/time.log
  if ! timeout "$run_limit" /usr/bin/time -v -o "$log" \
      "$tagsnp" --threads "$threads" "$@" -o "$work/tags.out" "$panel.people.txt" "$panel.names.txt" 2>/dev/null; then
    echo "- fail -"
    return
  fi
  local tags seconds kb
  tags=$(head -1 "$work/tags.out" | awk '{print $2}')
  seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; print s }' "$log")
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  echo "$tags $seconds $((kb / 1024))"
}

echo "tagsnp --method greedy with and without --diploid; $(nproc) cores, --threads $threads"
echo
echo "| types | SNPs | greedy tags | greedy s | greedy MB | diploid tags | diploid s | diploid MB | time ratio |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
lengths=(1000 10000)
types=(50 100 200 400)
if ((quick)); then lengths=(1000); types=(50 100); fi
for length in "${lengths[@]}"; do
  for t in "${types[@]}"; do
    panel=$work/p$t-$length
    "$genpanel" "$t" "$length" 1 "$panel"
    read -r gtags gsec gmb < <(measure "$panel" --method greedy)
    read -r dtags dsec dmb < <(measure "$panel" --method greedy --diploid)
    ratio=$(awk -v d="$dsec" -v g="$gsec" 'BEGIN { if (g > 0) printf "%.0f", d / g; else print "-" }')
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' \
      "$t" "$length" "$gtags" "$gsec" "$gmb" "$dtags" "$dsec" "$dmb" "$ratio"
    rm -f "$panel".*
  done
done

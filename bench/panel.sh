#!/usr/bin/env bash
# Benchmark of tagsnp-panel against `bcftools query -f '[%GT]\n'` on the same
# files: the README example (examples/chr20.vcf) and copies of it made N
# times as long by bench/scale_vcf.sh, each bgzipped and converted to BCF.
#
#   bench/panel.sh [--quick] [BUILD_DIR]
#
# BUILD_DIR (default: build/ under the repository) must hold bin/tagsnp-panel;
# it is built there when missing. Each round runs, one after the other so
# that load from elsewhere falls on all of them: tagsnp-panel --threads 1,
# tagsnp-panel with its default threads (N), bcftools query, and bcftools with
# N threads in all: query --threads N-1 where this bcftools has it, else
# `bcftools view --threads N-2 -Ou | bcftools query`, as query itself has no
# --threads in older bcftools (1.16 has none). The first round is a warm-up; the
# figures are medians of the BENCH_RUNS (default 5) rounds after it, and the
# ratios are ratios of medians. Peak memory is the maximum resident set of
# one default run (/usr/bin/time -v) beside the size of the people file it
# wrote. The panel is the README's: --core 20:1998000-2003000, the rest as
# columns. BENCH_SIZES replaces the lengths (default "1 10 100 1000"; add
# 10000 for a 190 MB people file, some minutes).
#
# --quick: the 10x file only, one timed round (a few seconds, for CI). Exit
# status 1 when a run fails or two thread counts write different files, 2 on
# a usage error.
set -euo pipefail

program=bench/panel.sh
source "$(dirname "${BASH_SOURCE[0]}")/args.sh"
runs=${BENCH_RUNS:-5}
((quick)) && runs=1

die() { echo "$program: error: $*" >&2; exit 1; }
[[ -x /usr/bin/time ]] || die "/usr/bin/time is needed for peak memory"
for tool in bcftools bgzip; do command -v $tool >/dev/null || die "$tool is needed"; done
if [[ ! -x $build_dir/bin/tagsnp-panel ]]; then
  echo "building tagsnp-panel in $build_dir" >&2
  [[ -f $build_dir/CMakeCache.txt ]] || cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$build_dir" --target tagsnp-panel -j 8 >&2
fi
panel=$(realpath "$build_dir/bin/tagsnp-panel")
cores=$(nproc)
# tagsnp-panel's automatic --threads: the cores, at most 6 (fewer only on
# files under 320 kB, where bcftools is still given these).
threads=$((cores < 6 ? cores : 6))
core=20:1998000-2003000

work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-panel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# bcftools with $threads threads in all.
if bcftools query --threads 1 -f '' "$root/examples/chr20.vcf" >/dev/null 2>&1; then
  threaded_label="bcftools query --threads $((threads - 1))"
  bcftools_threaded() { bcftools query --threads $((threads - 1)) -f '[%GT]\n' "$1"; }
else
  view_threads=$((threads > 2 ? threads - 2 : 0))
  threaded_label="bcftools view --threads $view_threads -Ou | bcftools query"
  bcftools_threaded() { bcftools view --threads $view_threads -Ou "$1" | bcftools query -f '[%GT]\n' -; }
fi
bcftools_one() { bcftools query -f '[%GT]\n' "$1"; }
panel_one() { "$panel" "$1" --core $core -o "$work/one" -q --threads 1; }
panel_default() { "$panel" "$1" --core $core -o "$work/default" -q; }

# Seconds of wall time of one command; "fail" when it exits non-zero.
time_once() {
  local start end
  start=$EPOCHREALTIME
  if ! "$@" >/dev/null 2>>"$work/stderr.txt"; then echo fail; return; fi
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { if (a !~ /^[0-9.]+$/ || b !~ /^[0-9.]+$/ || b == 0) print "-"; else printf "%.2f", a / b }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }
kb() { awk -v b="$1" 'BEGIN { printf "%.0f", b / 1e3 }'; }

# The inputs: N times the example, as bgzip VCF and as BCF.
read -r -a sizes <<<"${BENCH_SIZES:-1 10 100 1000}"
((quick)) && sizes=(10)
for times in "${sizes[@]}"; do
  "$root/bench/scale_vcf.sh" "$root/examples/chr20.vcf" "$times" "$work/x$times.vcf"
  bgzip -f "$work/x$times.vcf" -c >"$work/x$times.vcf.gz"
  bcftools view -Ob -o "$work/x$times.bcf" "$work/x$times.vcf"
  rm "$work/x$times.vcf"
done

failures=0
echo "tagsnp-panel against bcftools query -f '[%GT]\\n': $cores cores, default --threads $threads;"
echo "medians of $runs warm run(s) in seconds; ratio = tagsnp-panel / bcftools (at most 1.00 is the goal)"
echo
printf '| %-13s | %9s | %8s | %10s | %8s | %5s | %10s | %8s | %5s |\n' \
  input "file kB" columns "panel t=1" "bcf t=1" ratio "panel t=$threads" "bcf t=$threads" ratio
printf '|%s|\n' "---------------|-----------|----------|------------|----------|-------|------------|----------|-------"
memory_rows=()
for times in "${sizes[@]}"; do
  for suffix in vcf.gz bcf; do
    input=$work/x$times.$suffix
    declare -a a=() b=() c=() d=()
    for ((round = 0; round <= runs; round++)); do
      t1=$(time_once panel_one "$input")
      t2=$(time_once panel_default "$input")
      t3=$(time_once bcftools_one "$input")
      t4=$(time_once bcftools_threaded "$input")
      ((round == 0)) && continue   # the warm-up
      a+=("$t1") b+=("$t2") c+=("$t3") d+=("$t4")
    done
    for t in "${a[@]}" "${b[@]}"; do [[ $t == fail ]] && failures=$((failures + 1)); done
    for name in people.txt names.txt variants.tsv samples.tsv legend.tsv; do
      cmp -s "$work/one.$name" "$work/default.$name" || {
        echo "$program: $input: --threads 1 and $threads wrote different $name" >&2
        failures=$((failures + 1))
      }
    done
    m1=$(median "${a[@]}") m2=$(median "${b[@]}") m3=$(median "${c[@]}") m4=$(median "${d[@]}")
    variants=$(($(wc -l <"$work/one.names.txt")))
    printf '| %-13s | %9s | %8s | %10s | %8s | %5s | %10s | %8s | %5s |\n' \
      "x$times.$suffix" "$(kb "$(stat -c %s "$input")")" "$variants" "$m1" "$m3" "$(ratio_of "$m1" "$m3")" \
      "$m2" "$m4" "$(ratio_of "$m2" "$m4")"
    /usr/bin/time -v "$panel" "$input" --core $core -o "$work/memory" -q 2>"$work/time.txt" >/dev/null ||
      failures=$((failures + 1))
    peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    people=$(stat -c %s "$work/memory.people.txt")
    memory_rows+=("$(printf '| %-13s | %9s | %13s | %6s |' "x$times.$suffix" "$(mb "$people")" \
      "$(mb $((peak_kb * 1024)))" "$(ratio_of $((peak_kb * 1024)) "$people")")")
  done
done
echo
echo "bcftools with threads: $threaded_label"
echo
echo "peak memory of tagsnp-panel (default threads) against the people file it writes (goal: at most 1.20)"
echo
printf '| %-13s | %9s | %13s | %6s |\n' input "people MB" "peak RSS MB" ratio
printf '|%s|\n' "---------------|-----------|---------------|--------"
printf '%s\n' "${memory_rows[@]}"
if ((failures > 0)); then
  tail -5 "$work/stderr.txt" >&2 || true
  echo "$program: $failures failed run(s) or differing outputs" >&2
  exit 1
fi

#!/usr/bin/env bash
# Benchmark of tagsnp-panel --cores-file: 1, 10 and 50 loci in one read of
# the VCF beside as many separate --core runs, on the shipped example and on
# a copy of it made TIMES as long (bench/scale_vcf.sh).
#
#   bench/loci.sh [BUILD_DIR]
#
# BUILD_DIR (default: build/ under the repository) must hold bin/tagsnp-panel;
# it is built there when missing. BENCH_RUNS sets the timed rounds (median,
# default 5); BENCH_TIMES the lengths of the larger files (default 10; a list
# such as "10 100" makes several); BENCH_FLANK the flank of every locus
# (default 2000). Each locus is a core of 1,000 bases; the loci are spread
# evenly over the file, overlapping when the file is short.
#
# Separate runs read their window through the index (--region), as a user
# would, from one bash loop (whose start, about 2 ms, is in their figure);
# one pass reads the plain VCF as a stream, and the bgzip copy through its
# index. Figures are wall times as ratios against one single-locus
# `--core --region` run on the same file, measured in the same rounds, and
# the peak memory of one pass (streaming) against that run's. Exit status 1
# when a run fails or a locus's files differ between the ways.
set -euo pipefail

program=bench/loci.sh
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$root/build}
runs=${BENCH_RUNS:-5}
times=${BENCH_TIMES:-10}
flank=${BENCH_FLANK:-2000}
die() { echo "$program: error: $*" >&2; exit 1; }
for tool in bgzip tabix; do command -v "$tool" >/dev/null || die "$tool is needed"; done
[[ -x /usr/bin/time ]] || die "/usr/bin/time is needed for peak memory"
if [[ ! -x $build_dir/bin/tagsnp-panel ]]; then
  [[ -f $build_dir/CMakeCache.txt ]] || cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$build_dir" --target tagsnp-panel -j "$(nproc)" >&2
fi
panel=$(realpath "$build_dir/bin/tagsnp-panel")
work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-loci-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Wall seconds of one run of `$@` in $dir.
time_once() {
  local start end
  start=$EPOCHREALTIME
  (cd "$dir" && "$@") >/dev/null 2>>"$dir/stderr.txt" || die "failed: $*: $(tail -n 3 "$dir/stderr.txt")"
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.5f", e - s }'
}

# loci_file COUNT FIRST LAST: COUNT cores of 1,000 bases spread over FIRST..LAST.
loci_file() {
  awk -v n="$1" -v first="$2" -v last="$3" 'BEGIN {
    for (i = 0; i < n; i++) {
      start = int(first + (i + 0.5) * (last - first) / n) - 500
      if (start < 1) start = 1
      printf "20:%d-%d\tlocus%02d\n", start, start + 999, i + 1
    }
  }' >"$dir/loci$1.txt"
}

# The window of a core CHR:BEG-END: the core widened by the flank.
window_of() {
  local chrom=${1%%:*} beg=${1#*:} end
  end=${beg#*-}; beg=${beg%-*}
  echo "$chrom:$((beg > flank ? beg - flank : 1))-$((end + flank))"
}

# Every locus run separately: --core and --region WINDOW on the indexed copy.
separate_runs() {
  local count=$1 core name
  while IFS=$'\t' read -r core name; do
    "$panel" indexed.vcf.gz --core "$core" --region "$(window_of "$core")" -o "separate$count.$name" -q
  done <"loci$count.txt"
}
export -f separate_runs window_of
export panel flank

# Peak resident memory, in kB, of one run of `$@` in $dir.
peak_kb() {
  (cd "$dir" && /usr/bin/time -f %M -o "$dir/rss.txt" "$@") >/dev/null 2>>"$dir/stderr.txt"
  tail -n 1 "$dir/rss.txt"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "## tagsnp-panel --cores-file: $(nproc) cores (one thread used), median of $runs runs"
echo "Wall time as a ratio against one separate single-locus run on the same file (seconds in brackets)."
echo
echo "| file | variants | loci | separate runs (index) | one pass, stream | one pass, index | peak RSS, one pass |"
echo "|---|---|---|---|---|---|---|"
for scale in 1 $times; do
  dir=$work/x$scale
  mkdir -p "$dir"
  "$root/bench/scale_vcf.sh" "$root/examples/chr20.vcf" "$scale" "$dir/plain.vcf"
  bgzip -c "$dir/plain.vcf" >"$dir/indexed.vcf.gz"
  tabix -p vcf "$dir/indexed.vcf.gz"
  variants=$(grep -vc '^#' "$dir/plain.vcf")
  read -r first last < <(awk '!/^#/ { if (!n++) f = $2; l = $2 } END { print f, l }' "$dir/plain.vcf")
  for count in 1 10 50; do loci_file "$count" "$first" "$last"; done
  read -r core _ <"$dir/loci1.txt"
  baseline_run=("$panel" indexed.vcf.gz --core "$core" --region "$(window_of "$core")" -o baseline -q)
  # Every way is run once per round, so a busy moment of the machine falls
  # on all of them alike; one round first warms the cache.
  declare -A samples=()
  for ((round = 0; round <= runs; round++)); do
    sample=$(time_once "${baseline_run[@]}")
    ((round == 0)) || samples[baseline]+=" $sample"
    for count in 1 10 50; do
      sample=$(time_once bash -c "separate_runs $count")
      ((round == 0)) || samples[separate$count]+=" $sample"
      sample=$(time_once "$panel" plain.vcf --cores-file "loci$count.txt" --flank "$flank" -o "stream$count" -q)
      ((round == 0)) || samples[stream$count]+=" $sample"
      sample=$(time_once "$panel" indexed.vcf.gz --cores-file "loci$count.txt" --flank "$flank" -o "index$count" -q)
      ((round == 0)) || samples[index$count]+=" $sample"
    done
  done
  # shellcheck disable=SC2086 # the samples are words
  baseline=$(median ${samples[baseline]})
  baseline_kb=$(peak_kb "${baseline_run[@]}")
  label="example ×$scale"
  for count in 1 10 50; do
    # shellcheck disable=SC2086
    separate=$(median ${samples[separate$count]})
    # shellcheck disable=SC2086
    stream=$(median ${samples[stream$count]})
    # shellcheck disable=SC2086
    index=$(median ${samples[index$count]})
    for locus in $(cut -f2 "$dir/loci$count.txt"); do
      for suffix in people.txt names.txt variants.tsv samples.tsv legend.tsv; do
        cmp -s "$dir/separate$count.$locus.$suffix" "$dir/stream$count.$locus.$suffix" &&
          cmp -s "$dir/separate$count.$locus.$suffix" "$dir/index$count.$locus.$suffix" ||
          die "$label, $count loci: $locus.$suffix differs between separate runs and one pass"
      done
    done
    stream_kb=$(peak_kb "$panel" plain.vcf --cores-file "loci$count.txt" --flank "$flank" -o "stream$count" -q)
    printf '| %s | %s | %s | %s (%ss) | %s (%ss) | %s (%ss) | %s (%s MB) |\n' "$label" "$variants" "$count" \
      "$(ratio "$separate" "$baseline")" "$separate" "$(ratio "$stream" "$baseline")" "$stream" \
      "$(ratio "$index" "$baseline")" "$index" "$(ratio "$stream_kb" "$baseline_kb")" \
      "$(awk -v k="$stream_kb" 'BEGIN { printf "%.1f", k / 1024 }')"
  done
done

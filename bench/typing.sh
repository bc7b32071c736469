#!/usr/bin/env bash
# How fast does the posterior typer type people? tagsnp-type --vcf on a VCF of
# many unphased people made from a panel's haplotypes, against bcftools
# reading the same file, and the cross-validation curve of the typing method.
#
#   bench/typing.sh [--quick] [BUILD_DIR]
#
# The panel is Debian's shapeit4 example (600 haplotypes, the 5 kb core of
# bench/accuracy.sh and the common SNPs 50 kb around it) where installed,
# else the core panel of examples/chr20.vcf. Its tags are tagsnp --method
# typing --max-tags TYPING_TAGS (default 20). The people (TYPING_PEOPLE,
# default 10,000) each carry two haplotypes of the panel's source VCF drawn
# at random, written unphased over every record of the panel's region.
# Each timed round runs tagsnp-type --vcf (TYPING_THREADS threads, default
# every core), `bcftools view -H` of the same file and `wc -l` one after the
# other; figures are medians of TYPING_RUNS runs (default 5) and ratios of
# medians. --quick types 500 people once (the CI smoke run).
set -euo pipefail

program=bench/typing.sh
quick=0
if [[ ${1:-} == --quick ]]; then quick=1; shift; fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$root/build}
people=${TYPING_PEOPLE:-10000}
runs=${TYPING_RUNS:-5}
tags=${TYPING_TAGS:-20}
threads=${TYPING_THREADS:-0}
if ((quick)); then people=500; runs=1; fi

missing=()
for tool in tagsnp tagsnp-panel tagsnp-type; do [[ -x $build_dir/bin/$tool ]] || missing+=("$tool"); done
if ((${#missing[@]})); then
  echo "$program: building ${missing[*]} in $build_dir" >&2
  [[ -f $build_dir/CMakeCache.txt ]] || cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$build_dir" --target "${missing[@]}" -j "$(nproc)" >&2
fi
bin=$build_dir/bin
command -v bcftools >/dev/null || { echo "$program: bcftools is needed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-typing.XXXXXX")
trap 'rm -rf "$work"' EXIT

shapeit=/usr/share/doc/shapeit4/examples/test/reference.vcf.gz
if [[ -f $shapeit ]]; then
  source_vcf=$shapeit region=20:1950000-2055000
  "$bin/tagsnp-panel" -q --core 20:2000000-2005000 --region "$region" --min-maf 0.05 \
    --snps-only -o "$work/panel" "$source_vcf"
  bcftools view -r "$region" "$source_vcf" >"$work/region.vcf"
else
  source_vcf=$root/examples/chr20.vcf region=
  "$bin/tagsnp-panel" -q --core 20:1998000-2002000 --snps-only -o "$work/panel" "$source_vcf"
  cp "$source_vcf" "$work/region.vcf"
fi
"$bin/tagsnp" "$work/panel.people.txt" "$work/panel.names.txt" --method typing \
  --max-tags "$tags" -o "$work/tags.out"

# People from random pairs of the source's haplotypes, unphased.
awk -F'\t' -v OFS='\t' -v people="$people" '
  BEGIN { srand(1) }
  /^##/ { print; next }
  /^#/ {
    haplotypes = 2 * (NF - 9)
    for (p = 1; p <= people; p++) {
      first[p] = int(rand() * haplotypes); second[p] = int(rand() * haplotypes)
      name = name "\tP" p
    }
    print $1, $2, $3, $4, $5, $6, $7, $8, $9 name
    next
  }
  {
    for (i = 10; i <= NF; i++) { split($i, gt, /[|\/]/); allele[2 * (i - 10)] = gt[1]; allele[2 * (i - 10) + 1] = gt[2] }
    line = $1 OFS $2 OFS $3 OFS $4 OFS $5 OFS $6 OFS $7 OFS $8 OFS "GT"
    for (p = 1; p <= people; p++) line = line OFS allele[first[p]] "/" allele[second[p]]
    print line
  }' "$work/region.vcf" >"$work/people.vcf"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'
}
: >"$work/typer" ; : >"$work/bcftools" ; : >"$work/wc"
for ((run = 0; run < runs; run++)); do
  seconds "$bin/tagsnp-type" "$work/panel.people.txt" "$work/panel.names.txt" --tags "$work/tags.out" \
    --vcf "$work/people.vcf" --threads "$threads" -o "$work/calls.tsv" >>"$work/typer"
  seconds bcftools view -H "$work/people.vcf" >>"$work/bcftools"
  seconds wc -l "$work/people.vcf" >>"$work/wc"
done
typer=$(median <"$work/typer") viewer=$(median <"$work/bcftools") counter=$(median <"$work/wc")
records=$(grep -vc '^#' "$work/people.vcf")
echo "$(nproc) cores; panel $(wc -l <"$work/panel.people.txt") haplotypes, $(head -1 "$work/tags.out" | cut -d' ' -f2) tags;" \
  "$people people x $records records ($(du -m "$work/people.vcf" | cut -f1) MB), medians of $runs runs"
awk -v t="$typer" -v b="$viewer" -v w="$counter" 'BEGIN {
  printf "| tagsnp-type --vcf | bcftools view -H | wc -l | typer / bcftools | typer / wc -l |\n|---|---|---|---|---|\n"
  printf "| %.3f s | %.3f s | %.3f s | %.2f | %.2f |\n", t, b, w, t / b, t / w }'
"$bin/tagsnp-type" "$work/panel.people.txt" "$work/panel.names.txt" --tags "$work/tags.out" \
  --vcf "$work/people.vcf" -o /dev/null 2>&1 | sed 's/^/  /'

# The cross-validation curve of the typing method, on 4 threads.
curve=$(seconds "$bin/tagsnp-type" "$work/panel.people.txt" "$work/panel.names.txt" --cv 5 \
  --method typing --sizes 2,4,8,12,20 --threads 4 -o /dev/null)
echo "tagsnp-type --cv 5 --method typing --sizes 2,4,8,12,20 --threads 4: $curve s"

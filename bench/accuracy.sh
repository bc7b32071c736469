#!/usr/bin/env bash
# Will the tags type a new sample? Cross-validated typing accuracy of the
# three selection methods on the chr20 example, as a markdown table.
#
#   bench/accuracy.sh [BUILD_DIR]
#
# Builds two panels from examples/chr20.vcf (60 samples, 159 variants of
# 20:1,995,000-2,010,000) with tagsnp-panel: "core", whose types are each
# haplotype's alleles at the variants of the core region (which are then not
# panel columns), and "table", the same types given as a --types table, so
# that the core variants stay columns. For each method, K and F it runs
# tagsnp-type --cv K --seed SEED --min-agreement F and prints the mean tags
# per fold and, over haplotypes and over the panel's own diploid people,
# correct unique calls, wrong calls, calls whose best candidate is right
# (unique or ambiguous) and the nearest-neighbour ceiling.
#
# BUILD_DIR (default: build/ under the repository) must hold tagsnp-panel and
# tagsnp-type in bin/; any that is missing is built there. ACCURACY_CORES
# sets the core regions, one pair of panels each (default
# "20:1998000-2002000 20:1996000-2004000"), ACCURACY_SEED the seed (default
# 1), ACCURACY_FOLDS the values of K (default "5 10"), ACCURACY_PANEL_OPTIONS
# the tagsnp-panel options of every panel (default "--snps-only": the assays
# genotype SNPs).
set -euo pipefail

program=bench/accuracy.sh
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$root/build}
cores=${ACCURACY_CORES:-20:1998000-2002000 20:1996000-2004000}
seed=${ACCURACY_SEED:-1}
folds=${ACCURACY_FOLDS:-5 10}
read -r -a panel_options <<<"${ACCURACY_PANEL_OPTIONS---snps-only}"
vcf=$root/examples/chr20.vcf

missing=()
for tool in tagsnp-panel tagsnp-type; do [[ -x $build_dir/bin/$tool ]] || missing+=("$tool"); done
if ((${#missing[@]})); then
  echo "$program: building ${missing[*]} in $build_dir" >&2
  [[ -f $build_dir/CMakeCache.txt ]] || cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$build_dir" --target "${missing[@]}" -j "$(nproc)" >&2
fi
panel=$build_dir/bin/tagsnp-panel
typer=$build_dir/bin/tagsnp-type

work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-accuracy.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The two panels of a core region of a VCF: PREFIX-core and PREFIX-table;
# further arguments go to tagsnp-panel.
make_panels() {
  local core=$1 prefix=$2 input=$3
  shift 3
  "$panel" -q --core "$core" "$@" -o "$prefix-core" "$input"
  # The types table: each sample's two haplotypes labelled by their allele
  # indices at the core variants (phased GT), as --core labels them.
  local chrom=${core%%:*} range=${core#*:}
  range=${range//,/}
  awk -F'\t' -v chrom="$chrom" -v beg="${range%-*}" -v end="${range#*-}" '
    /^##/ { next }
    /^#/ { for (i = 10; i <= NF; i++) name[i] = $i; last = NF; next }
    $1 == chrom && $2 >= beg && $2 <= end {
      for (i = 10; i <= last; i++) {
        split($i, gt, /[|\/]/)
        first[i] = first[i] gt[1]; second[i] = second[i] gt[2]
      }
    }
    END { for (i = 10; i <= last; i++) print name[i] "\th" first[i] "\th" second[i] }
  ' <(gzip -dcf "$input") >"$prefix.types.tsv"
  "$panel" -q --types "$prefix.types.tsv" "$@" -o "$prefix-table" "$input"
}

describe() {
  local prefix=$1
  local haplotypes types singletons
  haplotypes=$(wc -l <"$prefix.people.txt")
  types=$(cut -f1 "$prefix.people.txt" | sort -u | wc -l)
  singletons=$(cut -f1 "$prefix.people.txt" | sort | uniq -c | awk '$1 == 1' | wc -l)
  echo "$(basename "$prefix"): $haplotypes haplotypes, $(wc -l <"$prefix.names.txt") SNP columns, $types types ($singletons with one haplotype)"
}
echo "Seed $seed, $(nproc) cores, panels made with: ${panel_options[*]:-(no options)}."
names=()
for core in $cores; do
  name=${core//,/}
  make_panels "$core" "$work/$name" "$vcf" "${panel_options[@]}"
  names+=("$name-core" "$name-table")
done
# Debian's shapeit4-example panel, when installed: 600 haplotypes of 1000
# Genomes, a 5 kb core and the common variants 50 kb around it.
shapeit=/usr/share/doc/shapeit4/examples/test/reference.vcf.gz
if [[ -f $shapeit && -z ${ACCURACY_NO_SHAPEIT:-} ]]; then
  make_panels 20:2000000-2005000 "$work/shapeit4" "$shapeit" \
    --region 20:1950000-2055000 --min-maf 0.05 "${panel_options[@]}"
  names+=(shapeit4-core shapeit4-table)
fi
for name in "${names[@]}"; do describe "$work/$name"; done
echo
echo "| panel | method | K | F | tags per fold | haplotypes correct % | diploids correct % | haplotypes wrong % | diploids wrong % | haplotypes best % | diploids best % | ceiling haplotypes % | ceiling diploids % |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for name in "${names[@]}"; do
  for method in prefix greedy minimal; do
    for k in $folds; do
      for f in 1 0.95 0.9; do
        "$typer" "$work/$name.people.txt" "$work/$name.names.txt" --cv "$k" --seed "$seed" \
          --method "$method" --min-agreement "$f" -q >"$work/cv.tsv"
        awk -F'\t' -v row="| $name | $method | $k | $f" '
          /^fold\t/ { section = "folds"; next }
          /^outcome\t/ { section = "outcomes"; next }
          /^type\t/ { section = "types"; next }
          /^$/ { section = ""; next }
          section == "folds" { tags += $7; foldCount++ }
          section == "outcomes" { hap[$1] = $3; dip[$1] = $5 }
          END {
            printf "%s | %.1f | %s | %s | %s | %s | %s | %s | %s | %s |\n", row, tags / foldCount,
              hap["correct_unique"], dip["correct_unique"], hap["wrong"], dip["wrong"],
              hap["best_candidate_correct"], dip["best_candidate_correct"],
              hap["ceiling_correct"], dip["ceiling_correct"]
          }' "$work/cv.tsv"
      done
    done
  done
done

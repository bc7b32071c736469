#!/usr/bin/env bash
# Will the tags type a new sample? Cross-validated typing accuracy of the
# selection methods on the chr20 example (and Debian's shapeit4 example
# panel, where installed), as markdown tables: the consensus typer, the
# posterior typer, and the posterior typer's curve over tag counts.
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
# genotype SNPs), ACCURACY_SIZES the tag counts of the curve (default
# "2,4,6,8,12,16,20"), ACCURACY_THREADS the typer's threads (default 4).
#
# The posterior table gives, at posterior thresholds 0.5 and 0.8, the share
# of samples called, the share of the calls that are right and the share of
# all samples called right, and the share of calls with a posterior of 0.95
# or more that are right (calibration). "typing --max-tags 12" caps the
# typing method at 12 tags. The curve is the last core panel's
# (shapeit4-core where installed), for greedy's and typing's tags.
set -euo pipefail

program=bench/accuracy.sh
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$root/build}
cores=${ACCURACY_CORES:-20:1998000-2002000 20:1996000-2004000}
seed=${ACCURACY_SEED:-1}
folds=${ACCURACY_FOLDS:-5 10}
read -r -a panel_options <<<"${ACCURACY_PANEL_OPTIONS---snps-only}"
sizes=${ACCURACY_SIZES:-2,4,6,8,12,16,20}
threads=${ACCURACY_THREADS:-4}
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
declare -A seconds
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
echo "The consensus typer (--model consensus):"
echo
echo "| panel | method | K | F | tags per fold | haplotypes correct % | diploids correct % | haplotypes wrong % | diploids wrong % | haplotypes best % | diploids best % | ceiling haplotypes % | ceiling diploids % |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for name in "${names[@]}"; do
  for method in prefix greedy minimal; do
    for k in $folds; do
      for f in 1 0.95 0.9; do
        "$typer" "$work/$name.people.txt" "$work/$name.names.txt" --cv "$k" --seed "$seed" \
          --method "$method" --min-agreement "$f" --model consensus -q >"$work/cv.tsv"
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

# The posterior typer: the curve's rows at 0.5 and 0.8 and the reliability
# of the calls at 0.95 or more.
summarize_posterior() {
  local row=$1 curve=$2 report=$3
  awk -F'\t' -v row="$row" '
    FNR == 1 { file++ }
    file == 1 && FNR > 1 && ($3 == "0.5" || $3 == "0.8") {
      tags = $1; key = $2 "@" $3; rate[key] = $4; right[key] = $5; all[key] = $6
    }
    file == 2 && /^kind\tposterior_from/ { section = 1; next }
    file == 2 && /^$/ { section = 0 }
    file == 2 && section && $2 >= 0.95 { calls[$1] += $4; good[$1] += $5 }
    END {
      printf "%s | %s", row, tags
      for (k = 1; k <= 2; k++) {
        kind = k == 1 ? "haplotypes" : "people"
        for (t = 1; t <= 2; t++) {
          key = kind "@" (t == 1 ? "0.5" : "0.8")
          printf " | %s / %s / %s", rate[key], right[key], all[key]
        }
      }
      for (k = 1; k <= 2; k++) {
        kind = k == 1 ? "haplotypes" : "people"
        printf " | %s", calls[kind] ? sprintf("%.1f (%d)", 100 * good[kind] / calls[kind], calls[kind]) : "-"
      }
      print " |"
    }' "$curve" "$report"
}
echo
echo "The posterior typer (the default): each cell is % called / % of the calls right /"
echo "% of all called right, at a minimum posterior of 0.5 or 0.8; the last two columns are"
echo "the % right of the calls with a posterior of 0.95 or more (and how many)."
echo
echo "| panel | method | K | tags per fold | haplotypes 0.5 | haplotypes 0.8 | people 0.5 | people 0.8 | haplotypes >= 0.95 right | people >= 0.95 right |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for name in "${names[@]}"; do
  for method in prefix greedy minimal typing "typing --max-tags 12"; do
    read -r -a method_options <<<"$method"
    for k in $folds; do
      "$typer" "$work/$name.people.txt" "$work/$name.names.txt" --cv "$k" --seed "$seed" \
        --method "${method_options[@]}" --threads "$threads" --curve "$work/curve.tsv" -q \
        >"$work/cv.tsv"
      summarize_posterior "| $name | $method | $k" "$work/curve.tsv" "$work/cv.tsv"
    done
  done
done

# The curve over tag counts of the last core panel, and how long it takes.
last=
for name in "${names[@]}"; do [[ $name == *-core ]] && last=$name; done
k=${folds%% *}
echo
echo "The curve of $last ($k folds, seed $seed): % of all samples called right (% called)"
echo "with the first N tags of each fold (all of them where a fold has fewer), at a"
echo "minimum posterior of 0.5 and 0.8."
echo
for method in greedy typing; do
  start=$(date +%s.%N)
  "$typer" "$work/$last.people.txt" "$work/$last.names.txt" --cv "$k" --seed "$seed" \
    --method "$method" --sizes "$sizes" --threads "$threads" --curve "$work/curve-$method.tsv" \
    -q >/dev/null
  end=$(date +%s.%N)
  seconds[$method]=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
done
printf "| method | kind | threshold"
for size in ${sizes//,/ }; do printf " | first %s" "$size"; done
echo " |"
printf "|---|---|---"
for size in ${sizes//,/ }; do printf "|---"; done
echo "|"
for method in greedy typing; do
  for kind in haplotypes people; do
    for threshold in 0.5 0.8; do
      awk -F'\t' -v method="$method" -v kind="$kind" -v threshold="$threshold" '
        BEGIN { printf "| %s | %s | %s", method, kind, threshold }
        $2 == kind && $3 == threshold { printf " | %s (%s)", $6, $4 }
        END { print " |" }' "$work/curve-$method.tsv"
    done
  done
done
echo
echo "The curve (--sizes $sizes, $threads threads) took ${seconds[greedy]} s for greedy and ${seconds[typing]} s for typing."

#!/usr/bin/env bash
# The Snakemake workflow end to end on the shipped example with three loci:
# its summary table, byte for byte; then with cross-validation on, where
# each locus's accuracy must be what the typer reports run by hand. Exit 77
# (skipped) without snakemake or bcftools.
#
#   tests/workflow/workflow_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source_dir=$1 bin_dir=$2
command -v snakemake >/dev/null || { echo "snakemake is not installed: skipped"; exit 77; }
command -v bcftools >/dev/null || { echo "bcftools is not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-workflow-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

write_config() {  # OUTDIR CROSS_VALIDATE
  cat >"$work/config.yaml" <<CONFIG
vcf: $source_dir/examples/chr20.vcf
loci: $source_dir/workflow/example_loci.txt
flank: 3000
method: greedy
bin_dir: $bin_dir
outdir: $1
cross_validate: $2
cv_folds: 4
CONFIG
}

run_workflow() {
  if ! snakemake --snakefile "$source_dir/workflow/Snakefile" --directory "$work" \
      --configfile "$work/config.yaml" --cores 2 --quiet >"$work/snakemake.log" 2>&1; then
    cat "$work/snakemake.log"
    exit 1
  fi
}

write_config results false
run_workflow
diff -u "$source_dir/tests/workflow/expected_summary.tsv" "$work/results/summary.tsv"
# What a designer hands on, per locus: the tag table has a row per tag, and
# the BED and the tag VCF (indexed) hold exactly the tags of the report.
for locus in A B C; do
  tags=$work/results/tags/$locus
  sed '1,/^-----/d; /^$/d' "$tags.tagSNP.out" | sort >"$work/report_tags"
  tail -n +2 "$tags.tags.tsv" | cut -f2 | sort | diff -u "$work/report_tags" - ||
    { echo "locus $locus: the tag table is not the report's tags"; exit 1; }
  cut -f4 "$tags.tags.bed" | sort | diff -u "$work/report_tags" - ||
    { echo "locus $locus: the BED is not the report's tags"; exit 1; }
  bcftools query -f '%CHROM\t%POS0\t%END\t%ID\n' "$tags.tags.vcf.gz" | diff -u "$tags.tags.bed" - ||
    { echo "locus $locus: the tag VCF holds other records than the BED"; exit 1; }
  [[ -s $tags.tags.vcf.gz.csi ]] && grep -q '<svg' "$tags.tags.html" ||
    { echo "locus $locus: no index or no page"; exit 1; }
done

[[ -x $bin_dir/tagsnp-type ]] || { echo "no tagsnp-type in $bin_dir: cross-validation not tried"; exit 0; }
write_config validated true
run_workflow
# Haplotypes and diploids called right, and the ceiling, as the typer
# gives them for each locus's panel.
{
  printf 'locus\thaplotypes_correct_%%\tdiploids_correct_%%\tceiling_%%\n'
  for locus in A B C; do
    "$bin_dir/tagsnp-type" "$work/results/panels/panel.$locus.people.txt" \
      "$work/results/panels/panel.$locus.names.txt" --cv 4 --method greedy --seed 1 -q |
      awk -F'\t' -v locus="$locus" '
        $1 == "called_right" { hap = $3; dip = $5 }
        $1 == "ceiling_correct" { ceiling = $3 }
        END { print locus "\t" hap "\t" dip "\t" ceiling }'
  done
} >"$work/expected_accuracy.tsv"
cut -f1,14-16 "$work/validated/summary.tsv" >"$work/accuracy.tsv"
diff -u "$work/expected_accuracy.tsv" "$work/accuracy.tsv"

# Hostile names. An output folder holding blanks and shell syntax is only
# ever a path to the jobs' commands; a locus name holding shell syntax is
# refused by tagsnp-panel, naming its line, before any job runs with it.
write_config "'odd dir \$(touch PWNED)'" false
run_workflow
[[ -s "$work/odd dir \$(touch PWNED)/summary.tsv" && ! -e $work/PWNED ]] ||
  { echo "an output folder's name ran as a command"; exit 1; }
printf '20:2000500-2002000\t$(id>PWNED)\t500\n' >"$work/hostile_loci.txt"
write_config hostile false
sed -i "s|^loci: .*|loci: $work/hostile_loci.txt|" "$work/config.yaml"
if snakemake --snakefile "$source_dir/workflow/Snakefile" --directory "$work" \
    --configfile "$work/config.yaml" --cores 2 --quiet >"$work/snakemake.log" 2>&1; then
  echo "a hostile locus name was accepted"; exit 1
fi
[[ ! -e $work/PWNED ]] || { echo "a locus name ran as a command"; exit 1; }
grep -qF "hostile_loci.txt:1: locus name '\$(id>PWNED)' holds '\$'" "$work/hostile/logs/panels.log" ||
  { cat "$work/hostile/logs/panels.log"; echo "the refusal does not name the line"; exit 1; }

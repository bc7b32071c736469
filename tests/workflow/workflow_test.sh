#!/usr/bin/env bash
# The Snakemake workflow end to end on the shipped example with three loci:
# its summary table, byte for byte; then again with cross-validation on,
# through a stand-in typer, for the accuracy column. Exit 77 (skipped)
# without snakemake.
#
#   tests/workflow/workflow_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source_dir=$1 bin_dir=$2
command -v snakemake >/dev/null || { echo "snakemake is not installed: skipped"; exit 77; }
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
typer: $work/typer.sh
cv_accuracy_pattern: "correct[^0-9\\\\n]*([0-9.]+ ?%)"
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

# A stand-in typer: prints an accuracy that
# differs per locus, so the summary must pick each locus's own.
cat >"$work/typer.sh" <<'TYPER'
#!/bin/sh
for last; do :; done
case $last in *A.names.txt) figure=90.0 ;; *B.names.txt) figure=95.5 ;; *) figure=80.25 ;; esac
echo "haplotypes: correct unique $figure %"
TYPER
chmod +x "$work/typer.sh"
write_config validated true
run_workflow
cut -f1,14 "$work/validated/summary.tsv" >"$work/accuracy.tsv"
diff -u <(printf 'locus\taccuracy\nA\t90.0 %%\nB\t95.5 %%\nC\t80.25 %%\n') "$work/accuracy.tsv"

#!/usr/bin/env bash
# The README's Quick start and "Many loci" commands as a new user runs them:
# a fresh clone of the repository's committed tree, its set-up command
# (scripts/example.sh), then the workflow from the clone's root with its
# shipped config; the summary must be the expected one and every locus's
# deliverables present. Run by .ci/run (it builds the tools once more, so it
# is not part of ctest).
#
#   tests/workflow/fresh_clone_test.sh [SOURCE_DIR]
set -euo pipefail
source_dir=$(realpath "${1:-$(dirname "$0")/../..}")
work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-fresh-clone.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q "$source_dir" "$work/clone"
cd "$work/clone"
scripts/example.sh >"$work/example.log" 2>&1 || { cat "$work/example.log"; exit 1; }
cmp -s build/example/tagSNP.out examples/expected-tagSNP.out ||
  { echo "scripts/example.sh did not print the expected report"; exit 1; }
snakemake --cores 8 --quiet >"$work/snakemake.log" 2>&1 || { cat "$work/snakemake.log"; exit 1; }
diff -u tests/workflow/expected_summary.tsv results/summary.tsv
for locus in A B C; do
  for kind in tagSNP.out pairs.tsv tags.tsv tags.bed tags.html tags.vcf.gz tags.vcf.gz.csi; do
    [[ -s results/tags/$locus.$kind ]] || { echo "no results/tags/$locus.$kind"; exit 1; }
  done
done
echo "fresh clone: set-up and workflow ran as the README says"

#!/usr/bin/env bash
# The README's "Outputs for assay design" pipeline, run as written on the
# shapeit4 example: every command must succeed, hold no text-processing
# glue, and give what the README says of it: the BED, the list and the tag
# VCF hold exactly the tags, every person is typed and scored, and the
# typer's summary is the one the README quotes. Exit 77 (skipped) without
# bcftools or the example data.
#
#   tests/cli/readme_pipeline_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source_dir=$1 bin_dir=$2
command -v bcftools >/dev/null || { echo "bcftools is not installed: skipped"; exit 77; }
[[ -f /usr/share/doc/shapeit4/examples/test/reference.vcf.gz ]] ||
  { echo "the shapeit4 example data is not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-readme-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
readme=$source_dir/README.md
# The first sh block after the section's heading.
awk '/^## Outputs for assay design/ { section = 1 }
     section && /^```sh$/ { block = 1; next }
     block && /^```$/ { exit }
     block { print }' "$readme" >"$work/pipeline.sh"
[[ -s $work/pipeline.sh ]] || { echo "no sh block under the section in README.md"; exit 1; }
if grep -Eqw 'awk|sed|cut|perl|python3?|grep|tr' "$work/pipeline.sh"; then
  echo "the README pipeline needs glue:"; cat "$work/pipeline.sh"; exit 1
fi
cd "$work"
PATH=$bin_dir:$PATH bash -euo pipefail pipeline.sh 2>log.txt ||
  { cat log.txt; echo "the README pipeline failed"; exit 1; }
listed=$(sort core.tags.txt)
bed=$(cut -f4 core.tags.bed | sort)
extracted=$(bcftools query -f '%CHROM\t%POS0\t%END\t%ID\n' core.tags.vcf.gz)
[[ -n $listed && $bed == "$listed" ]] || { echo "the BED holds other tags than the list"; exit 1; }
[[ $extracted == "$(cat core.tags.bed)" ]] ||
  { echo "the tag VCF holds other records than the BED"; exit 1; }
samples=$(bcftools query -l /usr/share/doc/shapeit4/examples/test/reference.vcf.gz | wc -l)
[[ $(($(wc -l <core.typed.tsv) - 1)) -eq $samples ]] ||
  { echo "not every person was typed"; exit 1; }
head -1 core.typed.tsv | grep -q $'\ttruth\tcorrect$' || { echo "no truth columns"; exit 1; }
grep -q '^allele_copy' core.concordance.tsv || { echo "no concordance per allele copy"; exit 1; }
# The summary the README quotes, word for word.
for quoted in "300 diploid samples typed at 12 tag SNPs: 246 called, 54 uncertain, 0 novel" \
              "224 right (91.1 %)" "allele copies right 95.3 %"; do
  grep -qF "$quoted" log.txt || { cat log.txt; echo "the typer no longer says: $quoted"; exit 1; }
  tr '\n' ' ' <"$readme" | grep -qF "$quoted" || { echo "README no longer quotes: $quoted"; exit 1; }
done
echo "README pipeline: $(wc -l <core.tags.txt) tags; $samples people typed and scored"

#!/usr/bin/env bash
# The README's "Outputs for assay design" pipeline, run as written on the
# shipped example: every command must succeed, bcftools must select exactly
# the listed tags, and the tag VCF must hold exactly the records they name.
# Exit 77 (skipped) without bcftools.
#
#   tests/cli/readme_pipeline_test.sh SOURCE_DIR BIN_DIR
set -euo pipefail
source_dir=$1 bin_dir=$2
command -v bcftools >/dev/null || { echo "bcftools is not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-readme-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The first sh block after the section's heading.
awk '/^## Outputs for assay design/ { section = 1 }
     section && /^```sh$/ { block = 1; next }
     block && /^```$/ { exit }
     block { print }' "$source_dir/README.md" >"$work/pipeline.sh"
[[ -s $work/pipeline.sh ]] || { echo "no sh block under the section in README.md"; exit 1; }
ln -s "$source_dir/examples" "$work/examples"
cd "$work"
PATH=$bin_dir:$PATH bash -euo pipefail pipeline.sh >selected.vcf 2>log.txt ||
  { cat log.txt; echo "the README pipeline failed"; exit 1; }
listed=$(sort chr20.tags.txt)
selected=$(grep -v '^#' selected.vcf | cut -f3 | sort)
extracted=$(bcftools query -f '%ID\n' chr20.tags.vcf.gz | sort)
[[ -n $listed && $selected == "$listed" ]] ||
  { echo "bcftools selected other variants than the list names"; exit 1; }
[[ $extracted == "$listed" ]] || { echo "the tag VCF holds other variants than the list"; exit 1; }
echo "README pipeline: $(wc -l <chr20.tags.txt) tags, selected and extracted alike"

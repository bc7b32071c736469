#!/bin/sh
# Builds the quality benchmark and prints its markdown table: the generated
# sets, a panel that tagsnp-panel makes from examples/chr20.vcf and, when
# Debian's shapeit4-example is installed, the two chr20 panels of the README.
# usage: bench/quality/run.sh [BUILD_DIR] [-- benchmark arguments]
#   BUILD_DIR defaults to build-quality next to the source tree.
#   e.g. bench/quality/run.sh -- --seconds 60 --reference-seconds 600
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-"$source_dir/build-quality"}
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target tagsnp-quality-bench tagsnp-panel -j >/dev/null
panels=$(mktemp -d)
trap 'rm -rf "$panels"' EXIT
"$build_dir/bin/tagsnp-panel" -q "$source_dir/examples/chr20.vcf" --core 20:2000000-2005000 \
  -o "$panels/chr20-core"
echo "machine: $(nproc) cores, $(uname -m); $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')" >&2
set -- --panel "$panels/chr20-core" "$@"
reference=/usr/share/doc/shapeit4/examples/test/reference.vcf.gz
if [ -f "$reference" ]; then
  "$build_dir/bin/tagsnp-panel" -q "$reference" --core 20:2000000-2005000 \
    --region 20:1950000-2055000 --min-maf 0.05 -o "$panels/shapeit-region"
  "$build_dir/bin/tagsnp-panel" -q "$reference" --core 20:2000000-2005000 -o "$panels/shapeit-whole"
  set -- --panel "$panels/shapeit-region" --panel "$panels/shapeit-whole" "$@"
fi
"$build_dir/bin/tagsnp-quality-bench" "$@"

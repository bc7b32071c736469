#!/bin/sh
# Builds the quality benchmark and prints its markdown table.
# usage: bench/quality/run.sh [BUILD_DIR] [-- benchmark arguments]
#   BUILD_DIR defaults to build-quality next to the source tree.
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:-"$source_dir/build-quality"}
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target tagsnp_quality_bench -j >/dev/null
"$build_dir/bin/tagsnp_quality_bench" "$@"

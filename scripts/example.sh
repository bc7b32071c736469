#!/usr/bin/env bash
# Installs what is missing, builds the three tools (tagsnp, tagsnp-panel,
# tagsnp-type: the workflow in workflow/ runs them from build/bin) and runs
# tagsnp on the shipped example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target tagsnp tagsnp-panel tagsnp-type
mkdir -p build/example
cd build/example
../bin/tagsnp ../../examples/people.txt ../../examples/names.txt
cat tagSNP.out

#!/usr/bin/env bash
# Installs what is missing, builds tagsnp and runs it on the shipped example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target tagsnp
mkdir -p build/example
cd build/example
../bin/tagsnp ../../examples/people.txt ../../examples/names.txt
cat tagSNP.out

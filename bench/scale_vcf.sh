#!/usr/bin/env bash
# Writes a VCF TIMES as long as INPUT: its records TIMES over, each copy
# shifted past the one before and with its IDs suffixed (_1, _2, ...), so
# positions stay sorted and names unique.
#
#   bench/scale_vcf.sh INPUT TIMES OUTPUT
set -euo pipefail
(($# == 3)) || { echo "usage: bench/scale_vcf.sh INPUT TIMES OUTPUT" >&2; exit 2; }
input=$1 times=$2 output=$3
[[ $times =~ ^[1-9][0-9]*$ ]] || { echo "bench/scale_vcf.sh: error: TIMES must be a whole number from 1" >&2; exit 2; }
awk -F'\t' -v OFS='\t' -v times="$times" '
  /^#/ { print; next }
  { lines[++n] = $0; pos = $2 + 0; if (n == 1 || pos < first) first = pos; if (pos > last) last = pos }
  END {
    shift = last - first + 1000
    for (copy = 0; copy < times; copy++) {
      for (i = 1; i <= n; i++) {
        split(lines[i], f, "\t")
        f[2] += copy * shift
        if (copy > 0 && f[3] != ".") f[3] = f[3] "_" copy
        line = f[1]
        for (k = 2; k <= length(f); k++) line = line OFS f[k]
        print line
      }
    }
  }' "$input" >"$output"

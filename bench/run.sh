#!/usr/bin/env bash
# Benchmark of tagsnp against `wc -l` on the same people file.
#
#   bench/run.sh [--quick] [BUILD_DIR]
#
# BUILD_DIR (default: build/ under the repository) must hold, in bin/, tagsnp,
# tagsnp-genpanel and, for the report identity check, tagsnp-literal; any that
# is missing is built there. TAGSNP_BIN replaces the tagsnp under test,
# BENCH_RUNS the number of timed runs (default 5, at least 5 for the report),
# BENCH_TIMEOUT the limit in seconds for one tagsnp run (default 900).
#
# --quick runs one small panel of each shape once with the identity check
# (the CI smoke test). The exit status is 1 when tagsnp fails or a report
# differs from the literal reference, 2 on a usage error.
set -euo pipefail

program=bench/run.sh
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quick=0
build_dir=
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    -*) echo "$program: error: unknown option $arg" >&2; exit 2 ;;
    *)
      if [[ -n $build_dir ]]; then echo "$program: error: more than one BUILD_DIR" >&2; exit 2; fi
      build_dir=$arg ;;
  esac
done
build_dir=${build_dir:-$root/build}
runs=${BENCH_RUNS:-5}
run_limit=${BENCH_TIMEOUT:-900}
identity_limit=$((5 * 1000 * 1000))   # bytes of people file below which the reference runs

die() { echo "$program: error: $*" >&2; exit 1; }
[[ -x /usr/bin/time ]] || die "/usr/bin/time is needed for peak memory"

# Build only the binaries that are missing.
missing=()
[[ -n ${TAGSNP_BIN:-} || -x $build_dir/bin/tagsnp ]] || missing+=(tagsnp)
[[ -x $build_dir/bin/tagsnp-genpanel ]] || missing+=(tagsnp-genpanel)
[[ -x $build_dir/bin/tagsnp-literal ]] || missing+=(tagsnp-literal)
if ((${#missing[@]})); then
  echo "building ${missing[*]} in $build_dir" >&2
  [[ -f $build_dir/CMakeCache.txt ]] || cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$build_dir" --target "${missing[@]}" -j "$(nproc)" >&2
fi
tagsnp=$(realpath "${TAGSNP_BIN:-$build_dir/bin/tagsnp}")
genpanel=$(realpath "$build_dir/bin/tagsnp-genpanel")
literal=$(realpath "$build_dir/bin/tagsnp-literal")

work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# Seconds of wall time of one command, run in directory $1; prints "fail" when
# it exits non-zero and "timeout" when it runs past the limit.
time_once() {
  local dir=$1; shift
  local start end status=0
  start=$EPOCHREALTIME
  (cd "$dir" && timeout "$run_limit" "$@" >/dev/null 2>>"$dir/stderr.txt") || status=$?
  end=$EPOCHREALTIME
  if ((status == 124)); then echo timeout; elif ((status != 0)); then echo fail
  else awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }'; fi
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peak_rss_kb() {
  local dir=$1 people=$2 names=$3
  (cd "$dir" && timeout "$run_limit" /usr/bin/time -v "$tagsnp" "$people" "$names" 2>"$dir/time.txt" >/dev/null) || true
  awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/time.txt"
}

# Byte-identical reports of tagsnp and the literal reference on one panel.
check_identity() {
  local dir=$1 people=$2 names=$3
  mkdir -p "$dir/literal"
  if ! (cd "$dir/literal" && "$literal" "$people" "$names"); then
    echo "  literal reference failed on $people" >&2; return 1
  fi
  if ! cmp -s "$dir/tagSNP.out" "$dir/literal/tagSNP.out"; then
    local kept; kept=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-bench-differs.XXXXXX")
    cp "$people" "$names" "$dir/tagSNP.out" "$kept/" && cp "$dir/literal/tagSNP.out" "$kept/literal.tagSNP.out"
    echo "  REPORT DIFFERS on $(basename "$dir"); panel and both reports kept in $kept" >&2
    return 1
  fi
}

# measure NAME SHAPE N L T MUTATION: generates the panel and sets the globals
# file_mb tool_s wc_s ratio rss_mb rss_ratio identity.
measure() {
  local name=$1 shape=$2 n=$3 l=$4 t=$5 m=$6
  local dir=$work/$name
  mkdir -p "$dir"
  "$genpanel" --haplotypes "$n" --snps "$l" --types "$t" --mutation "$m" --seed 1 --shape "$shape" "$dir/panel"
  local people=$dir/panel.people.txt names=$dir/panel.names.txt
  local bytes; bytes=$(stat -c %s "$people")
  file_mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
  local repeats=$runs
  ((quick)) && repeats=1

  # Warm-up (page cache, and the run whose report is checked).
  local first; first=$(time_once "$dir" "$tagsnp" "$people" "$names")
  time_once "$dir" wc -l "$people" >/dev/null
  identity=-
  if [[ $first == fail || $first == timeout ]]; then
    tool_s=$first; wc_s=-; ratio=-; rss_mb=-; rss_ratio=-
    if [[ $first == fail ]]; then
      echo "  tagsnp failed on $name:" >&2
      tail -n 5 "$dir/stderr.txt" >&2
      failures=$((failures + 1))
    fi
    rm -f "$people"
    return
  fi
  if ((bytes < identity_limit)); then
    if check_identity "$dir" "$people" "$names"; then identity=same; else identity=DIFFERS; failures=$((failures + 1)); fi
  fi

  local tool_times=() wc_times=() i sample
  if ((quick)); then
    tool_times=("$first")
    wc_times=("$(time_once "$dir" wc -l "$people")")
  else
    for ((i = 0; i < repeats; i++)); do
      sample=$(time_once "$dir" "$tagsnp" "$people" "$names")
      [[ $sample == fail ]] && { echo "  tagsnp failed on $name" >&2; failures=$((failures + 1)); }
      tool_times+=("$sample")
      wc_times+=("$(time_once "$dir" wc -l "$people")")
    done
  fi
  if printf '%s\n' "${tool_times[@]}" | grep -qvE '^[0-9.]+$'; then
    tool_s=timeout; ratio=-
  else
    tool_s=$(median "${tool_times[@]}")
  fi
  wc_s=$(median "${wc_times[@]}")
  [[ $tool_s == timeout ]] || ratio=$(awk -v a="$tool_s" -v b="$wc_s" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')

  local rss_kb; rss_kb=$(peak_rss_kb "$dir" "$people" "$names")
  rss_mb=$(awk -v k="${rss_kb:-0}" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }')
  rss_ratio=$(awk -v k="${rss_kb:-0}" -v b="$bytes" 'BEGIN { printf "%.3f", k * 1024 / b }')
  rm -f "$people"   # large panels are not kept
}

row() {  # label columns, then the measured ones
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$@" "$file_mb" "$tool_s" "$wc_s" "$ratio" "$rss_mb" "$rss_ratio" "$identity"
}

if ((quick)); then
  echo "| shape | N | L | T | file MB | tagsnp s | wc -l s | ratio | peak RSS MB | RSS/file | report |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  for shape_args in "random 400 300 20 0.01" "masked-pair 100 200 2 0" "singletons 100 200 100 0.01" \
              "one-type 100 200 1 0.01" "all-masked 120 150 6 0" "masked-pair 4 100000 2 0"; do
    read -r shape n l t m <<<"$shape_args"
    measure "quick-$shape" "$shape" "$n" "$l" "$t" "$m"
    if [[ $identity == - && $tool_s != fail ]]; then echo "  no identity check on $shape" >&2; failures=$((failures + 1)); fi
    row "$shape" "$n" "$l" "$t"
  done
  ((failures == 0)) || die "$failures check(s) failed"
  exit 0
fi

echo "## Target panel (N=20000, L=10000, T=400, mutation 0.002), median of $runs runs"
measure target random 20000 10000 400 0.002
declare -A cached=([20000x10000x400]="$file_mb|$tool_s|$wc_s|$ratio|$rss_mb|$rss_ratio|$identity")
echo "tagsnp $tool_s s, wc -l $wc_s s, ratio $ratio (target <= 3): $(awk -v r="$ratio" 'BEGIN { print (r != "-" && r + 0 <= 3) ? "met" : "NOT met" }')"
echo "peak RSS $rss_mb MB, file $file_mb MB, RSS/file $rss_ratio (target <= 1.25): $(awk -v r="$rss_ratio" 'BEGIN { print (r != "-" && r + 0 <= 1.25) ? "met" : "NOT met" }')"
echo

echo "## Growth (random shape, mutation 0.002), median of $runs runs"
echo "| N | L | T | file MB | tagsnp s | wc -l s | ratio | peak RSS MB | RSS/file | report |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for n in 2000 20000 50000; do
  for l in 1000 10000 30000; do
    for t in 50 400 2000; do
      ((n >= 2 * t)) || continue
      (( n * (l + 6) <= 1550000000 )) || continue
      key=${n}x${l}x${t}
      if [[ -n ${cached[$key]:-} ]]; then
        IFS='|' read -r file_mb tool_s wc_s ratio rss_mb rss_ratio identity <<<"${cached[$key]}"
      else
        measure "growth-$key" random "$n" "$l" "$t" 0.002
      fi
      printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$n" "$l" "$t" "$file_mb" "$tool_s" "$wc_s" "$ratio" "$rss_mb" "$rss_ratio" "$identity"
    done
  done
done
echo

echo "## Hard shapes, median of $runs runs"
echo "| shape | N | L | T | file MB | tagsnp s | wc -l s | ratio | peak RSS MB | RSS/file | report |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for shape_args in "masked-pair 10000 10000 2 0" "singletons 20000 10000 20000 0.002" \
            "one-type 20000 10000 1 0.002" "all-masked 20000 10000 400 0" \
            "one-type 2 50000000 1 0.002" "masked-pair 4 20000000 2 0"; do
  read -r shape n l t m <<<"$shape_args"
  measure "hard-$shape" "$shape" "$n" "$l" "$t" "$m"
  row "$shape" "$n" "$l" "$t"
done
((failures == 0)) || die "$failures check(s) failed"

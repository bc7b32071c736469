#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# Benchmark of tagsnp against `wc -l` and a memchr newline count
# (tagsnp-newlines) on the same people file, on one thread and on all.
#
#   bench/run.sh [--quick | --goals [--only NAME,...] [--goals-out FILE]] [BUILD_DIR]
#
# BUILD_DIR (default: build/ under the repository) must hold, in bin/, tagsnp,
# tagsnp-genpanel, tagsnp-newlines and, for the report identity check,
# tagsnp-literal (--goals also tagsnp-type, tagsnp-panel and
# tagsnp-diploid-genpanel); any that is missing is built there. Each timed
# round runs tagsnp --threads 1, tagsnp with every core, `wc -l` and the
# newline count one after the other, so that load from elsewhere falls on all
# of them; the figures are medians and ratios of medians. TAGSNP_BIN replaces
# the tagsnp under test, BENCH_RUNS the number of timed runs (default 5, at
# least 5 for the report), BENCH_TIMEOUT the limit in seconds for one run
# (default 900).
#
# Without options: the growth table and the hard shapes. --goals: the
# performance goals instead, on every core and pinned to two CPUs, as
# markdown tables of medians and spreads (bench/goals.sh says how; --only
# picks goals by name, --goals-out also writes the tables to FILE).
# --quick runs one small panel of each shape once with the identity check
# (the CI smoke test). The exit status is 1 when tagsnp fails or a report
# differs from the literal reference, 2 on a usage error.
set -euo pipefail

program=bench/run.sh
# shellcheck disable=SC2034  # read by args.sh
goals_allowed=1
# shellcheck source=args.sh
source "$(dirname "${BASH_SOURCE[0]}")/args.sh"
runs=${BENCH_RUNS:-5}
run_limit=${BENCH_TIMEOUT:-900}
identity_limit=$((5 * 1000 * 1000))   # bytes of people file below which the reference runs

die() { echo "$program: error: $*" >&2; exit 1; }
[[ -x /usr/bin/time ]] || die "/usr/bin/time is needed for peak memory"

# Build only the binaries that are missing.
missing=()
[[ -n ${TAGSNP_BIN:-} || -x $build_dir/bin/tagsnp ]] || missing+=(tagsnp)
[[ -x $build_dir/bin/tagsnp-genpanel ]] || missing+=(tagsnp-genpanel)
[[ -x $build_dir/bin/tagsnp-newlines ]] || missing+=(tagsnp-newlines)
[[ -x $build_dir/bin/tagsnp-literal ]] || missing+=(tagsnp-literal)
if ((goals_only)); then
  for tool in tagsnp-type tagsnp-panel tagsnp-diploid-genpanel; do
    [[ -x $build_dir/bin/$tool ]] || missing+=("$tool")
  done
fi
if ((${#missing[@]})); then
  echo "building ${missing[*]} in $build_dir" >&2
  [[ -f $build_dir/CMakeCache.txt ]] || cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >&2
  cmake --build "$build_dir" --target "${missing[@]}" -j "$(nproc)" >&2
fi
tagsnp=$(realpath "${TAGSNP_BIN:-$build_dir/bin/tagsnp}")
genpanel=$(realpath "$build_dir/bin/tagsnp-genpanel")
newlines=$(realpath "$build_dir/bin/tagsnp-newlines")
cores=$(nproc)
literal=$(realpath "$build_dir/bin/tagsnp-literal")

work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# One run of a command in directory $1, with no wrapper process (so that
# short runs carry no start-up of one): prints "WALL CPU" (seconds of wall
# time; user + sys seconds of the command and all it waited for, from the
# shell's `times`), "fail" when it exits non-zero and "timeout" when it runs
# past the limit (it is then killed). Standard error goes to $1/stderr.txt.
clock_once() {
  local dir=$1; shift
  local start end status=0 command_pid timer_pid finished=
  times >"$dir/times.before"
  start=$EPOCHREALTIME
  (cd "$dir" && exec "$@" >/dev/null 2>>"$dir/stderr.txt") &
  command_pid=$!
  sleep "$run_limit" &
  timer_pid=$!
  wait -n -p finished "$command_pid" "$timer_pid" || status=$?
  end=$EPOCHREALTIME
  if [[ $finished != "$command_pid" ]]; then
    kill "$command_pid" 2>/dev/null || true
    wait "$command_pid" 2>/dev/null || true
    echo timeout
    return
  fi
  kill "$timer_pid" 2>/dev/null || true
  wait "$timer_pid" 2>/dev/null || true
  times >"$dir/times.after"
  if ((status != 0)); then echo fail; return; fi
  # The second line of `times` is the children's user and sys time.
  awk -v s="$start" -v e="$end" '
    FNR == 2 { gsub(/[ms]/, " "); cpu += (FILENAME ~ /after/ ? 1 : -1) * ($1 * 60 + $2 + $3 * 60 + $4) }
    END { printf "%.4f %.3f\n", e - s, cpu }' "$dir/times.before" "$dir/times.after"
}

# Peak resident set in kB of one run of a command in directory $1 (empty
# when it fails), from /usr/bin/time.
peak_kb() {
  local dir=$1; shift
  (cd "$dir" && timeout "$run_limit" /usr/bin/time -f %M -o "$dir/peak.txt" "$@" >/dev/null 2>>"$dir/stderr.txt") &&
    tail -n 1 "$dir/peak.txt"
}

# Seconds of wall time of one command, run in directory $1; "fail" or
# "timeout" as clock_once.
time_once() {
  local figures
  figures=$(clock_once "$@")
  echo "${figures%% *}"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peak_rss_kb() { local dir=$1; shift; peak_kb "$dir" "$tagsnp" "$@" || true; }  # DIR ARGS...: of tagsnp ARGS
ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { if (a !~ /^[0-9.]+$/ || b !~ /^[0-9.]+$/ || b == 0) print "-"; else printf "%.2f", a / b }'; }
# verdict VALUE LIMIT: "met" when VALUE <= LIMIT.
verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v ~ /^-?[0-9.]+$/ && v + 0 <= l + 0) ? "met" : "NOT met" }'; }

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

# measure NAME SHAPE N L T MUTATION [keep]: generates the panel and sets the
# globals file_mb one_s all_s wc_s nl_s one_wc all_wc one_nl all_nl rss_mb
# rss_ratio identity; with "keep" the panel stays (as $people, $names).
measure() {
  local name=$1 shape=$2 n=$3 l=$4 t=$5 m=$6 keep=${7:-}
  local dir=$work/$name
  mkdir -p "$dir"
  "$genpanel" --haplotypes "$n" --snps "$l" --types "$t" --mutation "$m" --seed 1 --shape "$shape" "$dir/panel"
  people=$dir/panel.people.txt names=$dir/panel.names.txt
  local bytes; bytes=$(stat -c %s "$people")
  file_mb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }')

  # Warm-up (page cache, and the run whose report is checked).
  local first; first=$(time_once "$dir" "$tagsnp" "$people" "$names")
  time_once "$dir" wc -l "$people" >/dev/null
  identity=-
  one_s=-; all_s=-; wc_s=-; nl_s=-; one_wc=-; all_wc=-; one_nl=-; all_nl=-; rss_mb=-; rss_ratio=-
  if [[ $first == fail || $first == timeout ]]; then
    all_s=$first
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

  local one=() all=() wc=() nl=() i sample repeats=$runs
  ((quick)) && repeats=1
  for ((i = 0; i < repeats; i++)); do
    one+=("$(time_once "$dir" "$tagsnp" --threads 1 "$people" "$names")")
    sample=$(time_once "$dir" "$tagsnp" "$people" "$names")
    [[ $sample == fail ]] && { echo "  tagsnp failed on $name" >&2; failures=$((failures + 1)); }
    all+=("$sample")
    wc+=("$(time_once "$dir" wc -l "$people")")
    nl+=("$(time_once "$dir" "$newlines" "$people")")
  done
  if printf '%s\n' "${one[@]}" "${all[@]}" | grep -qvE '^[0-9.]+$'; then
    all_s=timeout
  else
    one_s=$(median "${one[@]}"); all_s=$(median "${all[@]}")
  fi
  wc_s=$(median "${wc[@]}"); nl_s=$(median "${nl[@]}")
  one_wc=$(ratio_of "$one_s" "$wc_s"); all_wc=$(ratio_of "$all_s" "$wc_s")
  one_nl=$(ratio_of "$one_s" "$nl_s"); all_nl=$(ratio_of "$all_s" "$nl_s")

  local rss_kb; rss_kb=$(peak_rss_kb "$dir" "$people" "$names")
  rss_mb=$(awk -v k="${rss_kb:-0}" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }')
  rss_ratio=$(awk -v k="${rss_kb:-0}" -v b="$bytes" 'BEGIN { printf "%.3f", k * 1024 / b }')
  [[ $keep == keep ]] || rm -f "$people"   # large panels are not kept
}

header='| file MB | 1 thread s | all s | wc -l s | memchr s | 1 thread / wc | all / wc | 1 thread / memchr | all / memchr | peak RSS MB | RSS/file | report |'
rule='|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|'
row() {  # label columns, then the measured ones
  printf '| %s ' "$@"
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$file_mb" "$one_s" "$all_s" "$wc_s" "$nl_s" "$one_wc" "$all_wc" "$one_nl" "$all_nl" "$rss_mb" "$rss_ratio" "$identity"
}

if ((goals_only)); then
  # shellcheck source=goals.sh
  source "$(dirname "${BASH_SOURCE[0]}")/goals.sh"
  run_goals
  ((failures == 0)) || die "$failures check(s) failed"
  exit 0
fi

echo "Machine: $cores cores; 'all' is tagsnp's default, every core ($cores threads)."
echo

if ((quick)); then
  echo "| shape | N | L | T $header"
  echo "|---|---|---|---$rule"
  for shape_args in "random 400 300 20 0.01" "masked-pair 100 200 2 0" "singletons 100 200 100 0.01" \
              "one-type 100 200 1 0.01" "all-masked 120 150 6 0" "masked-pair 4 100000 2 0"; do
    read -r shape n l t m <<<"$shape_args"
    measure "quick-$shape" "$shape" "$n" "$l" "$t" "$m"
    if [[ $identity == - && $all_s != fail ]]; then echo "  no identity check on $shape" >&2; failures=$((failures + 1)); fi
    row "$shape" "$n" "$l" "$t"
  done
  ((failures == 0)) || die "$failures check(s) failed"
  exit 0
fi

echo "## Growth (random shape, mutation 0.002), median of $runs runs"
echo "| N | L | T $header"
echo "|---|---|---$rule"
for n in 2000 20000 50000; do
  for l in 1000 10000 30000; do
    for t in 50 400 2000; do
      ((n >= 2 * t)) || continue
      (( n * (l + 6) <= 1550000000 )) || continue
      measure "growth-${n}x${l}x${t}" random "$n" "$l" "$t" 0.002
      row "$n" "$l" "$t"
    done
  done
done
echo

echo "## Hard shapes, median of $runs runs"
echo "| shape | N | L | T $header"
echo "|---|---|---|---$rule"
for shape_args in "masked-pair 10000 10000 2 0" "singletons 20000 10000 20000 0.002" \
            "one-type 20000 10000 1 0.002" "all-masked 20000 10000 400 0" \
            "one-type 2 50000000 1 0.002" "masked-pair 4 20000000 2 0"; do
  read -r shape n l t m <<<"$shape_args"
  measure "hard-$shape" "$shape" "$n" "$l" "$t" "$m"
  row "$shape" "$n" "$l" "$t"
done
((failures == 0)) || die "$failures check(s) failed"

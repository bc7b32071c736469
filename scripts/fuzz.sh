#!/usr/bin/env bash
# Builds the libFuzzer harness in build-fuzz/ (clang++), replays every saved
# finding in fuzz/regressions/, then fuzzes for SECONDS over a scratch copy
# of fuzz/corpus/ (the committed corpus never grows). JOBS > 1 fuzzes in
# that many parallel processes (libFuzzer's fork mode).
# Exits non-zero on any finding; prints the number of executions.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 || ! $1 =~ ^[0-9]+$ || ! ${2:-1} =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [JOBS]" >&2
  exit 2
fi
seconds=$1
jobs=${2:-1}
cd "$(dirname "$0")/.."

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAGSNP_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz --target tagsnp_fuzz
fuzzer=$PWD/build-fuzz/bin/tagsnp_fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-fuzz.XXXXXX")
mkdir -p "$work/corpus" "$work/artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Saved findings first, as plain inputs: each runs once.
mapfile -t regressions < <(find fuzz/regressions -type f ! -name README.md | sort)
if ((${#regressions[@]} > 0)); then
  if ! "$fuzzer" -timeout=10 -rss_limit_mb=2048 "${regressions[@]}" >"$work/regressions.log" 2>&1; then
    cat "$work/regressions.log" >&2
    echo "fuzz.sh: a saved finding fails again (log: $work/regressions.log)" >&2
    exit 1
  fi
  echo "fuzz.sh: ${#regressions[@]} saved findings replayed"
fi

cp fuzz/corpus/* "$work/corpus/"
options=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048
  -dict=fuzz/tagsnp.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1)
((jobs > 1)) && options+=(-fork="$jobs")
status=0
started=$SECONDS
"$fuzzer" "${options[@]}" "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?

# Single process: the final stats; fork mode: the last "#N:" progress line.
executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log" | tail -n 1)
if [[ -z $executions ]]; then
  executions=$(sed -n 's/^#\([0-9]\+\):.*/\1/p' "$work/fuzz.log" | tail -n 1)
fi
echo "fuzz.sh: ${executions:-unknown} executions in $((SECONDS - started)) s with ${jobs} job(s)"

findings=$(find "$work/artifacts" -type f | wc -l)
if ((status != 0 || findings > 0)); then
  tail -n 60 "$work/fuzz.log" >&2
  echo "fuzz.sh: finding(s) in $work/artifacts (log: $work/fuzz.log); minimise with" >&2
  echo "  $fuzzer -minimize_crash=1 -runs=100000 FILE, then save it in fuzz/regressions/" >&2
  exit 1
fi
rm -rf "$work"
echo "fuzz.sh: no findings"

#!/usr/bin/env bash
# Builds the libFuzzer harnesses in build-fuzz/ (clang++) and, for each of
# them in turn, replays every saved finding, then fuzzes for SECONDS over a
# scratch copy of its seed corpus (the committed corpora never grow):
#   tagsnp_fuzz               fuzz/corpus, fuzz/regressions, fuzz/tagsnp.dict
#   tagsnp_fuzz_command_line  fuzz/command_line_corpus,
#                             fuzz/command_line_regressions, fuzz/command_line.dict
#   tagsnp_fuzz_panel         fuzz/panel_corpus, fuzz/panel_regressions,
#                             fuzz/panel.dict
#   tagsnp_fuzz_type          fuzz/type_corpus, fuzz/type_regressions, fuzz/type.dict
# TARGETS (space-separated names) limits the run to some of them. JOBS > 1 fuzzes in
# that many parallel processes (libFuzzer's fork mode). FUZZ_SEED fixes the
# random seed and FUZZ_RUNS stops each harness after that many inputs, so a
# run can be repeated exactly (CI does this; SECONDS still caps it).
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
targets=(${TARGETS:-tagsnp_fuzz tagsnp_fuzz_command_line tagsnp_fuzz_panel tagsnp_fuzz_type})
cmake --build build-fuzz --target "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# fuzz_one TARGET CORPUS REGRESSIONS DICT
fuzz_one() {
  local name=$1 corpus=$2 regressions_dir=$3 dict=$4
  local fuzzer=$PWD/build-fuzz/bin/$name
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-fuzz.XXXXXX")
  mkdir -p "$work/corpus" "$work/artifacts"

  # Saved findings first, as plain inputs: each runs once.
  local regressions
  mapfile -t regressions < <(find "$regressions_dir" -type f ! -name README.md | sort)
  if ((${#regressions[@]} > 0)); then
    if ! "$fuzzer" -timeout=10 -rss_limit_mb=2048 "${regressions[@]}" >"$work/regressions.log" 2>&1; then
      cat "$work/regressions.log" >&2
      echo "fuzz.sh: $name: a saved finding fails again (log: $work/regressions.log)" >&2
      exit 1
    fi
    echo "fuzz.sh: $name: ${#regressions[@]} saved findings replayed"
  fi

  cp "$corpus"/* "$work/corpus/"
  # The program's own messages would drown libFuzzer's: both are closed.
  local options=(-max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048
    -dict="$dict" -artifact_prefix="$work/artifacts/" -print_final_stats=1 -close_fd_mask=3)
  ((jobs > 1)) && options+=(-fork="$jobs")
  [[ -n ${FUZZ_SEED:-} ]] && options+=(-seed="$FUZZ_SEED")
  [[ -n ${FUZZ_RUNS:-} ]] && options+=(-runs="$FUZZ_RUNS")
  local status=0 started=$SECONDS
  "$fuzzer" "${options[@]}" "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?

  # Single process: the final stats; fork mode: the last "#N:" progress line.
  local executions
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log" | tail -n 1)
  if [[ -z $executions ]]; then
    executions=$(sed -n 's/^#\([0-9]\+\):.*/\1/p' "$work/fuzz.log" | tail -n 1)
  fi
  echo "fuzz.sh: $name: ${executions:-unknown} executions in $((SECONDS - started)) s with ${jobs} job(s)"

  local findings
  findings=$(find "$work/artifacts" -type f | wc -l)
  if ((status != 0 || findings > 0)); then
    tail -n 60 "$work/fuzz.log" >&2
    echo "fuzz.sh: $name: finding(s) in $work/artifacts (log: $work/fuzz.log); minimise with" >&2
    echo "  $fuzzer -minimize_crash=1 -runs=100000 FILE, then save it in $regressions_dir/" >&2
    exit 1
  fi
  rm -rf "$work"
  echo "fuzz.sh: $name: no findings"
}

for target in "${targets[@]}"; do
  case $target in
    tagsnp_fuzz) fuzz_one tagsnp_fuzz fuzz/corpus fuzz/regressions fuzz/tagsnp.dict ;;
    tagsnp_fuzz_command_line)
      fuzz_one tagsnp_fuzz_command_line fuzz/command_line_corpus fuzz/command_line_regressions \
        fuzz/command_line.dict ;;
    tagsnp_fuzz_panel)
      fuzz_one tagsnp_fuzz_panel fuzz/panel_corpus fuzz/panel_regressions fuzz/panel.dict ;;
    tagsnp_fuzz_type) fuzz_one tagsnp_fuzz_type fuzz/type_corpus fuzz/type_regressions fuzz/type.dict ;;
    *) echo "fuzz.sh: unknown target $target" >&2; exit 2 ;;
  esac
done

# shellcheck shell=bash disable=SC2034  # command arrays are read by name, in rounds
# Sourced by bench/run.sh for --goals: the performance goals, as one markdown
# table per CPU setting (every core, then pinned to CPUs 0 and 1 as with
# `taskset -c 0,1`, the tools keeping their default thread count, which
# follows the CPU set). BENCH_PINNED=0 skips the pinned table.
#
# Every goal runs one warm-up round (BENCH_WARMUP, default 1) and then
# BENCH_RUNS rounds (default 5); a round runs the goal's commands back to
# back (the command and its reference, such as `wc -l` of the same file, or
# the sizes being compared), so that load from elsewhere falls on all of
# them. Each figure is computed per round (a ratio of the round's own times,
# a slope over the round's sizes) and given as the median of the rounds with
# their min–max; met or not is decided on the median. Wall time is the
# shell's clock around the command, CPU time the user + sys time of it and
# everything it waited for (clock_once in run.sh); peak memory, where a goal
# needs it, is /usr/bin/time's maximum resident set of a second, untimed run.
# Panels are made once per run in the work directory (goal_inputs.sh),
# shared by both settings, and removed at exit. Goals by name (--only NAME,...):
#   reference  N = 20,000, L = 10,000, T = 400 and 2,000 against `wc -l`
#   greedy     --method greedy at T = 1,000, 2,000, 4,000, 8,000: growth and times
#   diploid    --method greedy --diploid at T = 400, L = 10,000
#   cv         tagsnp-type --cv 5 against one selection, same method (greedy), on
#              a generated panel and the shapeit4 panels where installed
#   scaling    typing (--vcf) and --cv at 1,000, 10,000, 40,000 samples
#   wide       2 haplotypes x 50 M columns against `wc -l` of both files
#   short      1,000,000 haplotypes x 200 SNPs against `wc -l`
#   mutation   mutation 0.2 (most columns masked) against `wc -l`
#   pairs      --pairs at T = 2,000: time, and memory beside the plain run
# Expects from run.sh: runs, run_limit, work, cores, build_dir, root,
# goals_filter, goals_out, failures, tagsnp, genpanel, clock_once, peak_kb,
# median, verdict, die.

goal_names=(reference greedy diploid cv scaling wide short mutation pairs)
warmup=${BENCH_WARMUP:-1}
typer=$(realpath "$build_dir/bin/tagsnp-type")
panel_tool=$(realpath "$build_dir/bin/tagsnp-panel")
diploid_genpanel=$(realpath "$build_dir/bin/tagsnp-diploid-genpanel")
shapeit=/usr/share/doc/shapeit4/examples/test/reference.vcf.gz
table_rows=()
# shellcheck source=goal_inputs.sh
source "$(dirname "${BASH_SOURCE[0]}")/goal_inputs.sh"

# Whether goal $1 is picked by --only (all are without it).
picked() { [[ -z $goals_filter || ,$goals_filter, == *,"$1",* ]]; }

# rounds DIR ARRAY...: the warm-up and timed rounds, each running the
# commands held in the named arrays one after the other in DIR. The timed
# figures of ARRAY go to DIR/ARRAY.times, one line a round: "WALL CPU PEAK_KB"
# or fail/timeout. PEAK_KB is "-" unless the name is written +ARRAY: then a
# second, untimed run under /usr/bin/time follows the timed one. A command
# that fails or times out is not run again (its later rounds say so), and
# the others go on.
rounds() {
  local dir=$1; shift
  local name round figures peak
  local -A stopped=()
  mkdir -p "$dir"
  for name in "$@"; do : >"$dir/${name#+}.times"; done
  for ((round = -warmup; round < runs; round++)); do
    for name in "$@"; do
      if [[ -n ${stopped[$name]:-} ]]; then
        ((round < 0)) || echo "${stopped[$name]}" >>"$dir/${name#+}.times"
        continue
      fi
      local -n command=${name#+}
      figures=$(clock_once "$dir" "${command[@]}")
      peak=-
      if [[ $name == +* && $figures != fail && $figures != timeout ]]; then
        peak=$(peak_kb "$dir" "${command[@]}") || figures=fail
      fi
      unset -n command
      if [[ $figures == fail || $figures == timeout ]]; then
        echo "  ${name#+}: $figures in $dir" >&2
        tail -n 5 "$dir/stderr.txt" >&2
        [[ $figures == timeout ]] || failures=$((failures + 1))  # too slow is a figure, not a fault
        stopped[$name]=$figures
      else
        figures="$figures $peak"
      fi
      ((round < 0)) || echo "$figures" >>"$dir/${name#+}.times"
    done
  done
}

# per_round DIR FIELD SCALE A [B]: FIELD (1 wall, 2 CPU, 3 peak kB) of A's
# rounds times SCALE, or with B the round-by-round ratio A / B times SCALE;
# "timeout" or "fail" for a round where either timed out or failed.
per_round() {
  local dir=$1 field=$2 scale=$3 a=$4 b=${5:-}
  if [[ -z $b ]]; then
    awk -v f="$field" -v s="$scale" '{ if ($1 ~ /^[0-9.]+$/) printf "%.6f\n", $f * s; else print $1 }' "$dir/$a.times"
  else
    paste -d' ' "$dir/$a.times" "$dir/$b.times" | awk -v f="$field" -v s="$scale" '{
      if (NF == 6 && $(f + 3) > 0) printf "%.6f\n", $f / $(f + 3) * s; else print (/timeout/ ? "timeout" : "fail") }'
  fi
}

# slopes DIR FIELD SIZE:ARRAY...: per round, the least-squares slope of
# log(FIELD) on log(SIZE) over the arrays.
slopes() {
  local dir=$1 field=$2; shift 2
  local files=() sizes=() pair
  for pair in "$@"; do sizes+=("${pair%%:*}"); files+=("$dir/${pair#*:}.times"); done
  paste -d' ' "${files[@]}" | awk -v f="$field" -v sizes="${sizes[*]}" '{
    k = split(sizes, size, " ")
    if (NF != 3 * k) { print (/timeout/ ? "timeout" : "fail"); next }
    sx = sy = sxx = sxy = 0
    for (i = 1; i <= k; i++) {
      v = $((i - 1) * 3 + f); if (v <= 0) v = 0.0005
      x = log(size[i]); y = log(v); sx += x; sy += y; sxx += x * x; sxy += x * y
    }
    printf "%.4f\n", (k * sxy - sx * sy) / (k * sxx - sx * sx) }'
}

# summary FORMAT VALUE...: "MEDIAN (MIN–MAX)" in FORMAT; else "timeout"
# when a round ran past the limit, "fail" when one failed.
summary() {
  local format=$1; shift
  printf '%s\n' "$@" | sort -g | awk -v f="$format" -v limit="$run_limit" '
    /^timeout$/ { late = 1 } !/^-?[0-9.]+$/ { bad = 1 } { v[NR] = $1 + 0 }
    END {
      if (late) { printf "timeout (a run over %s s)\n", limit; exit }
      if (bad || NR == 0) { print "fail"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf f " (" f "–" f ")\n", m, v[1], v[NR] }'
}
median_or_fail() {
  if printf '%s\n' "$@" | grep -qx timeout; then echo timeout
  elif printf '%s\n' "$@" | grep -qvE '^-?[0-9.]+$'; then echo fail
  else median "$@"; fi
}
# The median of per_round's figures (same arguments).
median_round() {
  local values
  mapfile -t values < <(per_round "$@")
  median_or_fail "${values[@]}"
}

# goal_row GOAL MEASURED LIMIT VALUES...: a row of the table, met when the
# median of VALUES is at most LIMIT ("-": reported, no goal here).
goal_row() {
  local goal=$1 measured=$2 limit=$3; shift 3
  local met="no goal"
  [[ $limit == - ]] || met=$(verdict "$(median_or_fail "$@")" "$limit")
  table_rows+=("| $goal | $measured | $met |")
}
# ratio_row GOAL LIMIT DIR A B: the median A / B wall ratio against LIMIT.
ratio_row() {
  local goal=$1 limit=$2 dir=$3 a=$4 b=$5
  local values
  mapfile -t values < <(per_round "$dir" 1 1 "$a" "$b")
  goal_row "$goal" "$(summary '%.2f×' "${values[@]}")" "$limit" "${values[@]}"
}
# seconds_row GOAL LIMIT DIR A: A's median wall seconds against LIMIT.
seconds_row() {
  local goal=$1 limit=$2 dir=$3 a=$4
  local values
  mapfile -t values < <(per_round "$dir" 1 1 "$a")
  goal_row "$goal" "$(summary '%.3f s' "${values[@]}")" "$limit" "${values[@]}"
}
# A limit for every core ($1) or pinned ($2).
limit_for() { if ((pinned)); then echo "$2"; else echo "$1"; fi; }
# Text shown only on every core, where a goal applies.
unpinned() { ((pinned)) || echo "$1"; }

goal_reference() {
  local dir=$work/goal-reference bytes values
  random_panel t400 20000 10000 400 0.002
  bytes=$(stat -c %s "$people")
  local -a tagsnp_default=("$tagsnp" "$people" "$names") tagsnp_one_thread=("$tagsnp" --threads 1 "$people" "$names")
  local -a count_lines=(wc -l "$people")
  rounds "$dir" +tagsnp_default tagsnp_one_thread count_lines
  ratio_row "reference panel (N = 20,000, L = 10,000, T = 400), default threads ≤ $(limit_for 1.0 1.5)× \`wc -l\`" \
    "$(limit_for 1.0 1.5)" "$dir" tagsnp_default count_lines
  ((pinned)) || ratio_row "reference panel, \`--threads 1\` ≤ 1.4× \`wc -l\`" 1.4 "$dir" tagsnp_one_thread count_lines
  mapfile -t values < <(per_round "$dir" 3 "$(awk -v b="$bytes" 'BEGIN { print 1024 / b }')" tagsnp_default)
  goal_row "reference panel, peak memory ≤ 1.1× the file" "$(summary '%.3f×' "${values[@]}")" 1.1 "${values[@]}"

  random_panel t2000 20000 10000 2000 0.002
  local -a tagsnp_t2000=("$tagsnp" "$people" "$names") count_t2000=(wc -l "$people")
  rounds "$dir" tagsnp_t2000 count_t2000
  ratio_row "T = 2,000, default threads$(unpinned " ≤ 1.3× \`wc -l\`")" "$(limit_for 1.3 -)" \
    "$dir" tagsnp_t2000 count_t2000
}

goal_greedy() {
  local dir=$work/goal-greedy t field label values steps
  random_panel t1000 20000 10000 1000 0.002; local -a greedy_1000=("$tagsnp" --method greedy "$people" "$names")
  random_panel t2000 20000 10000 2000 0.002; local -a greedy_2000=("$tagsnp" --method greedy "$people" "$names")
  random_panel t4000 20000 10000 4000 0.002; local -a greedy_4000=("$tagsnp" --method greedy "$people" "$names")
  random_panel t8000 20000 10000 8000 0.002; local -a greedy_8000=("$tagsnp" --method greedy "$people" "$names")
  rounds "$dir" greedy_1000 greedy_2000 greedy_4000 greedy_8000
  for field in 1 2; do
    label=$([[ $field == 1 ]] && echo wall || echo CPU)
    mapfile -t values < <(slopes "$dir" "$field" 1000:greedy_1000 2000:greedy_2000 4000:greedy_4000 8000:greedy_8000)
    # The slope of each doubling, from the medians, shows where growth bends.
    steps=$(for t in 1000 2000 4000 8000; do median_round "$dir" "$field" 1 "greedy_$t"; done |
      awk '{ v[NR] = $1 } END { for (i = 2; i <= NR; i++) printf "%s%s", (i > 2 ? " / " : ""),
        (v[i] ~ /^[0-9.]+$/ && v[i - 1] > 0 && v[i] > 0) ? sprintf("%.2f", log(v[i] / v[i - 1]) / log(2)) : "-" }')
    goal_row "greedy (N = 20,000, L = 10,000), $label time from T = 1,000 to 8,000 grows at most as T^1.2 (log-log slope)" \
      "$(summary '%.2f' "${values[@]}"); each doubling $steps" 1.2 "${values[@]}"
  done
  seconds_row "greedy at T = 2,000 under $(limit_for 0.5 1) s" "$(limit_for 0.5 1)" "$dir" greedy_2000
  seconds_row "greedy at T = 8,000$(unpinned ' under 2 s')" "$(limit_for 2 -)" "$dir" greedy_8000
  rm -f "$dir/tagSNP.out"
}

goal_diploid() {
  local dir=$work/goal-diploid
  make_diploid_panel
  local -a diploid_greedy=("$tagsnp" --method greedy --diploid "$people" "$names")
  rounds "$dir" diploid_greedy
  seconds_row "\`--diploid\` greedy at T = 400, L = 10,000 under $(limit_for 3 10) s" "$(limit_for 3 10)" "$dir" diploid_greedy
}

goal_cv() {
  local dir=$work/goal-cv label panels=(synthetic) panel
  [[ -f $shapeit ]] && command -v bcftools >/dev/null && { make_shapeit_panels; panels+=(shapeit4-core shapeit4-table); }
  for panel in "${panels[@]}"; do
    if [[ $panel == synthetic ]]; then
      random_panel cv-synthetic 2000 10000 400 0.002
      label="generated panel (N = 2,000, L = 10,000, T = 400)"
    else
      people=$work/$panel.people.txt names=$work/$panel.names.txt
      label="$panel ($(wc -l <"$people") haplotypes, $(wc -l <"$names") SNPs)"
    fi
    local -a cross_validation=("$typer" "$people" "$names" --cv 5 --method greedy -q -o cv.tsv)
    local -a one_selection=("$tagsnp" --method greedy "$people" "$names" -o tags.out)
    rounds "$dir" cross_validation one_selection
    ratio_row "\`tagsnp-type --cv 5 --method greedy\` ≤ 6× one greedy selection, $label" 6 "$dir" cross_validation one_selection
  done
}

# The median milliseconds per sample of the commands PREFIX_1000,
# PREFIX_10000 and PREFIX_40000 in DIR's rounds, as "a / b / c".
ms_per_sample() {  # DIR PREFIX
  local size
  for size in 1000 10000 40000; do
    median_round "$1" 1 "$(awk -v n="$size" 'BEGIN { print 1000 / n }')" "$2_$size"
  done | awk '{ printf "%s%s", (NR > 1 ? " / " : ""), ($1 ~ /^[0-9.]+$/) ? sprintf("%.3g", $1) : $1 }'
}

goal_scaling() {
  local dir=$work/goal-scaling typing=$work/typing values per_sample size
  make_typing_inputs
  local -a typing_1000 typing_10000 typing_40000 cv_1000 cv_10000 cv_40000
  for size in 1000 10000 40000; do
    local -n typing_command=typing_$size
    typing_command=("$typer" "$typing/panel.people.txt" "$typing/panel.names.txt" --tags "$typing/tags.out"
      --vcf "$typing/people-$size.vcf" -q -o "calls-$size.tsv")
    unset -n typing_command
  done
  rounds "$dir" +typing_1000 +typing_10000 +typing_40000
  per_sample=$(ms_per_sample "$dir" typing)
  mapfile -t values < <(per_round "$dir" 1 0.025 typing_40000 typing_1000)
  goal_row "typing (\`--vcf\`, 20 tags) linear in people: time per person at 40,000 ≤ 1.3× at 1,000" \
    "$(summary '%.2f×' "${values[@]}"); ms per person at 1,000 / 10,000 / 40,000: $per_sample" 1.3 "${values[@]}"
  mapfile -t values < <(per_round "$dir" 3 1 typing_40000 typing_1000)
  goal_row "typing with \`-o FILE\`, peak memory at 40,000 people ≤ 1.3× at 1,000" \
    "$(summary '%.2f×' "${values[@]}"); $(median_round "$dir" 3 0.001024 typing_1000 | awk '{ printf ($1 ~ /^[0-9.]+$/) ? "%.1f" : "%s", $1 }') MB at 1,000" 1.3 "${values[@]}"

  for size in 1000 10000 40000; do
    random_panel "cv$size" "$size" 1000 100 0.002
    local -n cv_command=cv_$size
    cv_command=("$typer" "$people" "$names" --cv 5 --method greedy -q -o cv.tsv)
    unset -n cv_command
  done
  rounds "$dir" cv_1000 cv_10000 cv_40000
  per_sample=$(ms_per_sample "$dir" cv)
  mapfile -t values < <(per_round "$dir" 1 0.025 cv_40000 cv_1000)
  goal_row "\`--cv 5 --method greedy\` (L = 1,000, T = 100) linear in haplotypes: time per haplotype at 40,000 ≤ 1.3× at 1,000" \
    "$(summary '%.2f×' "${values[@]}"); ms per haplotype at 1,000 / 10,000 / 40,000: $per_sample" 1.3 "${values[@]}"
}

goal_wide() {
  local dir=$work/goal-wide bytes values
  make_panel wide --haplotypes 2 --snps 50000000 --types 1 --mutation 0.002 --shape one-type
  bytes=$(($(stat -c %s "$people") + $(stat -c %s "$names")))
  local -a tagsnp_wide=("$tagsnp" "$people" "$names") count_wide=(wc -l "$people" "$names")
  rounds "$dir" +tagsnp_wide count_wide
  ratio_row "2 haplotypes × 50 M columns ≤ 3× \`wc -l\` of both files" 3 "$dir" tagsnp_wide count_wide
  mapfile -t values < <(per_round "$dir" 3 "$(awk -v b="$bytes" 'BEGIN { print 1024 / b }')" tagsnp_wide)
  goal_row "2 haplotypes × 50 M columns, peak memory ≤ 1.3× both inputs ($((bytes / 1000000)) MB)" \
    "$(summary '%.2f×' "${values[@]}")" 1.3 "${values[@]}"
}

goal_short() {
  local dir=$work/goal-short
  random_panel short 1000000 200 400 0.002
  local -a tagsnp_short=("$tagsnp" "$people" "$names") count_short=(wc -l "$people")
  rounds "$dir" tagsnp_short count_short
  ratio_row "1,000,000 haplotypes × 200 SNPs ≤ $(limit_for 2.5 5)× \`wc -l\`" "$(limit_for 2.5 5)" "$dir" tagsnp_short count_short
}

goal_mutation() {
  local dir=$work/goal-mutation
  random_panel mutation 20000 10000 400 0.2
  local -a tagsnp_mutation=("$tagsnp" "$people" "$names") count_mutation=(wc -l "$people")
  rounds "$dir" tagsnp_mutation count_mutation
  ratio_row "mutation 0.2 (N = 20,000, L = 10,000, T = 400)$(unpinned " ≤ 1.5× \`wc -l\`")" \
    "$(limit_for 1.5 -)" "$dir" tagsnp_mutation count_mutation
}

goal_pairs() {
  local dir=$work/goal-pairs values
  random_panel t2000 20000 10000 2000 0.002
  local -a with_pairs=("$tagsnp" --pairs pairs.tsv "$people" "$names") without_pairs=("$tagsnp" "$people" "$names")
  rounds "$dir" +with_pairs +without_pairs
  seconds_row "\`--pairs\` at T = 2,000$(unpinned ' under 1 s')" "$(limit_for 1 -)" "$dir" with_pairs
  if [[ -f $dir/pairs.tsv ]]; then
    local table_kb=$(($(stat -c %s "$dir/pairs.tsv") / 1024))
    mapfile -t values < <(paste -d' ' "$dir/with_pairs.times" "$dir/without_pairs.times" |
      awk -v t="$table_kb" '{ if (NF == 6) printf "%.4f\n", ($3 - $6) / t; else print "fail" }')
    goal_row "\`--pairs\` memory independent of its rows: peak above the plain run ≤ 0.1× the table ($((table_kb / 1024)) MB)" \
      "$(summary '%.3f×' "${values[@]}")" 0.1 "${values[@]}"
    rm -f "$dir/pairs.tsv"
  fi
}

# Runs the picked goals (pinned or not), then prints their table.
goal_table() {
  local title=$1 goal
  table_rows=()
  for goal in "${goal_names[@]}"; do
    picked "$goal" || continue
    echo "$program: goal $goal ($title)" >&2
    "goal_$goal"
  done
  {
    echo
    echo "### $title"
    echo
    echo "| goal | measured: median (min–max) | met |"
    echo "|---|---|---|"
    printf '%s\n' "${table_rows[@]}"
  } | tee -a "$work/goals.md"
}

run_goals() {
  local name
  for name in ${goals_filter//,/ }; do
    [[ " ${goal_names[*]} " == *" $name "* ]] || { echo "$program: error: unknown goal $name (goals: ${goal_names[*]})" >&2; exit 2; }
  done
  if [[ -n $goals_out ]]; then
    [[ -d $(dirname "$goals_out") ]] || { echo "$program: error: $goals_out: no such directory" >&2; exit 2; }
  fi
  ((runs >= 1)) || die "BENCH_RUNS must be at least 1"
  local model
  model=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo)
  {
    echo "## Performance goals, $(date -u +%F)"
    echo
    echo "$cores cores ($model), build $(basename "$build_dir"); $runs paired rounds after $warmup warm-up;"
    echo "each figure is the median of the per-round figures (ratios of the round's own times), min–max in brackets."
  } | tee "$work/goals.md"
  pinned=0
  goal_table "Every core ($cores CPUs, default threads)"
  if [[ ${BENCH_PINNED:-1} != 0 ]]; then
    # The shell itself is pinned, so every command inherits the CPU set
    # without a taskset process in its timing.
    local every_cpu
    every_cpu=$(taskset -pc $$ | sed 's/.*: //')
    taskset -pc 0,1 $$ >/dev/null
    pinned=1
    goal_table "Pinned to 2 CPUs (taskset -c 0,1, default threads)"
    taskset -pc "$every_cpu" $$ >/dev/null
    pinned=0
  fi
  if [[ -n $goals_out ]]; then
    if ! cp "$work/goals.md" "$goals_out.tmp" || ! mv "$goals_out.tmp" "$goals_out"; then
      rm -f "$goals_out.tmp"
      die "cannot write $goals_out"
    fi
    echo "$program: tables written to $goals_out" >&2
  fi
}

# shellcheck shell=bash
# Sourced by bench/goals.sh: the panels and inputs of the goals, each made
# once per run in $work on first use (the work directory is removed at exit).

# The tagsnp-genpanel panel of ARGS in $work/NAME, made on first use; sets
# people, names and panel_dir.
make_panel() {
  local name=$1; shift
  panel_dir=$work/$name people=$work/$name/panel.people.txt names=$work/$name/panel.names.txt
  [[ -f $people ]] && return
  mkdir -p "$panel_dir"
  echo "  making panel $name" >&2
  "$genpanel" "$@" --seed 1 "$panel_dir/panel"
}
random_panel() {  # NAME N L T MUTATION
  make_panel "$1" --haplotypes "$2" --snps "$3" --types "$4" --mutation "$5" --shape random
}

# The founder-mosaic panel of bench/diploid.sh, T = 400, L = 10,000, in
# $work/diploid; sets people, names and panel_dir.
make_diploid_panel() {
  panel_dir=$work/diploid people=$work/diploid/panel.people.txt names=$work/diploid/panel.names.txt
  [[ -f $people ]] && return
  mkdir -p "$panel_dir"
  echo "  making panel diploid" >&2
  "$diploid_genpanel" 400 10000 1 "$panel_dir/panel"
}

# Debian's shapeit4 example as bench/accuracy.sh builds it: the 5 kb core
# and the common SNPs 50 kb around it, as core haplotypes (shapeit4-core)
# and as a --types table of the same labels (shapeit4-table).
make_shapeit_panels() {
  [[ -f $work/shapeit4-core.people.txt ]] && return
  echo "  making the shapeit4 panels" >&2
  local options=(-q --region 20:1950000-2055000 --min-maf 0.05 --snps-only)
  "$panel_tool" "${options[@]}" --core 20:2000000-2005000 -o "$work/shapeit4-core" "$shapeit"
  bcftools view -r 20:2000000-2005000 "$shapeit" | awk -F'\t' '
    /^##/ { next }
    /^#/ { for (i = 10; i <= NF; i++) name[i] = $i; last = NF; next }
    { for (i = 10; i <= last; i++) { split($i, gt, /[|\/]/); first[i] = first[i] gt[1]; second[i] = second[i] gt[2] } }
    END { for (i = 10; i <= last; i++) print name[i] "\th" first[i] "\th" second[i] }' >"$work/shapeit4.types.tsv"
  "$panel_tool" "${options[@]}" --types "$work/shapeit4.types.tsv" -o "$work/shapeit4-table" "$shapeit"
}

# The typing panel of bench/typing.sh (the shapeit4 core where installed,
# else the chr20 example's), its 20 typing tags, and VCFs of 1,000, 10,000
# and 40,000 unphased people from random pairs of the source's haplotypes.
make_typing_inputs() {
  local dir=$work/typing
  [[ -f $dir/people-40000.vcf ]] && return
  mkdir -p "$dir"
  echo "  making the typing panel and people" >&2
  if [[ -f $shapeit ]] && command -v bcftools >/dev/null; then
    "$panel_tool" -q --core 20:2000000-2005000 --region 20:1950000-2055000 --min-maf 0.05 --snps-only \
      -o "$dir/panel" "$shapeit"
    bcftools view -r 20:1950000-2055000 "$shapeit" >"$dir/region.vcf"
  else
    "$panel_tool" -q --core 20:1998000-2002000 --snps-only -o "$dir/panel" "$root/examples/chr20.vcf"
    cp "$root/examples/chr20.vcf" "$dir/region.vcf"
  fi
  "$tagsnp" "$dir/panel.people.txt" "$dir/panel.names.txt" --method typing --max-tags 20 -o "$dir/tags.out"
  awk -F'\t' -v people=40000 '
    BEGIN { srand(1) }
    /^##/ { print; next }
    /^#/ {
      haplotypes = 2 * (NF - 9)
      printf "%s", $1; for (i = 2; i <= 9; i++) printf "\t%s", $i
      for (p = 1; p <= people; p++) {
        first[p] = int(rand() * haplotypes); second[p] = int(rand() * haplotypes); printf "\tP%d", p
      }
      print ""
      next
    }
    {
      for (i = 10; i <= NF; i++) { split($i, gt, /[|\/]/); allele[2 * (i - 10)] = gt[1]; allele[2 * (i - 10) + 1] = gt[2] }
      printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\tGT", $1, $2, $3, $4, $5, $6, $7, $8
      for (p = 1; p <= people; p++) printf "\t%s/%s", allele[first[p]], allele[second[p]]
      print ""
    }' "$dir/region.vcf" >"$dir/people-40000.vcf"
  cut -f 1-1009 "$dir/people-40000.vcf" >"$dir/people-1000.vcf"
  cut -f 1-10009 "$dir/people-40000.vcf" >"$dir/people-10000.vcf"
  rm -f "$dir/region.vcf"
}

# Sourced by the benchmarks after setting `program` (and `goals_allowed=1`
# where --goals means something): reads [--quick] [--goals] [BUILD_DIR] into
# quick, goals_only and build_dir (default: build/ under the repository,
# which is `root`). An unknown option or a second BUILD_DIR is a usage error.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quick=0
goals_only=0
build_dir=
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    --goals) [[ ${goals_allowed:-0} == 1 ]] || { echo "$program: error: unknown option $arg" >&2; exit 2; }
      goals_only=1 ;;
    -*) echo "$program: error: unknown option $arg" >&2; exit 2 ;;
    *)
      if [[ -n $build_dir ]]; then echo "$program: error: more than one BUILD_DIR" >&2; exit 2; fi
      build_dir=$arg ;;
  esac
done
build_dir=${build_dir:-$root/build}

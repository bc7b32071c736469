# shellcheck shell=bash disable=SC2034  # the variables set here are read by the sourcing script
# Sourced by the benchmarks after setting `program` (and `goals_allowed=1`
# where --goals means something): reads [--quick] [--goals] [--only NAME,...]
# [--goals-out FILE] [BUILD_DIR] into quick, goals_only, goals_filter,
# goals_out and build_dir (default: build/ under the repository, which is
# `root`). --only and --goals-out imply --goals. An unknown option, a
# missing option value or a second BUILD_DIR is a usage error.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quick=0
goals_only=0
goals_filter=
goals_out=
build_dir=
usage_error() { echo "$program: error: $*" >&2; exit 2; }
while (($#)); do
  arg=$1
  shift
  case $arg in
    --quick) quick=1 ;;
    --goals | --only | --only=* | --goals-out | --goals-out=*)
      [[ ${goals_allowed:-0} == 1 ]] || usage_error "unknown option $arg"
      goals_only=1
      case $arg in
        --only=*) goals_filter=${arg#--only=} ;;
        --goals-out=*) goals_out=${arg#--goals-out=} ;;
        --only | --goals-out)
          if ((!$#)) || [[ -z $1 ]]; then usage_error "$arg needs a value"; fi
          if [[ $arg == --only ]]; then goals_filter=$1; else goals_out=$1; fi
          shift ;;
      esac ;;
    -*) usage_error "unknown option $arg" ;;
    *)
      [[ -z $build_dir ]] || usage_error "more than one BUILD_DIR"
      build_dir=$arg ;;
  esac
done
((quick && goals_only)) && usage_error "--quick and --goals exclude each other"
unset arg
build_dir=${build_dir:-$root/build}

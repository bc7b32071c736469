#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks that the tools and
# their manual pages land where a Debian user looks for them, that the pages
# render, and that each lists every long option its tool's --help offers.
#   tests/cli/install_test.sh BUILD_DIR
set -euo pipefail
build=$1
destdir=$(mktemp -d "${TMPDIR:-/tmp}/tagsnp-install.XXXXXX")
trap 'rm -rf "$destdir"' EXIT
prefix=/usr/local
DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for tool in tagsnp tagsnp-panel tagsnp-type; do
  binary=$destdir$prefix/bin/$tool
  page=$destdir$prefix/share/man/man1/$tool.1
  [[ -x $binary ]] || { echo "missing $binary" >&2; status=1; continue; }
  [[ -f $page ]] || { echo "missing $page" >&2; status=1; continue; }
  rendered=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
  [[ $rendered == *"EXIT STATUS"* ]] || { echo "$tool.1 does not render" >&2; status=1; }
  for option in $("$binary" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    [[ $rendered == *"$option"* ]] || { echo "$tool.1 lacks $option" >&2; status=1; }
  done
done
exit $status

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libgtest-dev libcli11-dev
          coinor-libcbc-dev coinor-libclp-dev libcadical-dev libhts-dev zlib1g-dev tabix clang libclang-rt-14-dev time help2man man-db bcftools chromium
          snakemake shapeit4-example)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

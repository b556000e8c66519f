#!/usr/bin/env bash
# Installs what building and running tolve needs (Debian packages), then tolve
# itself, so that the `tolve` command is on PATH. Arguments name more Debian
# packages to install alongside: ./test.sh names the test tooling's.
set -euo pipefail
cd "$(dirname "$0")"

# Building: the compiler, CMake and the libraries the extension links.
build_packages=(g++ cmake ninja-build pkg-config libtoml11-dev libtsl-ordered-map-dev
                libfmt-dev libutf8proc-dev)
# Running: bash runs a project's configured test lines.
run_packages=(bash)
# The headers of the interpreter the extension is built for: Debian's own
# interpreter keeps them in python3-dev.
include=$(python3 -c 'import sysconfig; print(sysconfig.get_path("include"))')
[ -f "$include/Python.h" ] || build_packages+=(python3-dev)

missing=()
for p in "${build_packages[@]}" "${run_packages[@]}" "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  SUDO=$([ "$(id -u)" = 0 ] || echo sudo)
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

echo "Upgrading pip"
python3 -m pip install --quiet --upgrade pip
# No extra: tolve needs nothing from the package index to run.
echo "Building and installing tolve (compiles the extension: a minute or two)"
python3 -m pip install --quiet .
# Under pyenv the new `tolve` command is reached through a shim.
if command -v pyenv >/dev/null 2>&1; then pyenv rehash; fi

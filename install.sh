#!/usr/bin/env bash
# Installs what building tolve needs (Debian packages) and then tolve itself,
# so that the `tolve` command is on PATH. Docker's engine and debootstrap are
# for the tests that run real containers (tests/docker_engine.py).
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ cmake ninja-build pkg-config libtoml11-dev libtsl-ordered-map-dev
          libfmt-dev libutf8proc-dev libgtest-dev libgmock-dev bash patch
          docker.io debootstrap clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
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
echo "Building and installing tolve with its test requirements (compiles the extension: a minute or two)"
python3 -m pip install --quiet ".[test]"
# Under pyenv the new `tolve` command is reached through a shim.
if command -v pyenv >/dev/null 2>&1; then pyenv rehash; fi

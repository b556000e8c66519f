#!/usr/bin/env bash
# Installs tolve and what the tests need, then runs every test: the C++ suites
# (plain, then under AddressSanitizer and UndefinedBehaviorSanitizer), each
# fuzz target for a short while, and the Python suites against the installed
# package.
set -euo pipefail
cd "$(dirname "$0")"

# The Debian packages the tests need besides tolve's own.
test_packages=(
  libgtest-dev libgmock-dev   # the C++ suites
  clang libclang-rt-14-dev    # the fuzz targets: libFuzzer and the sanitizers' runtimes
  docker.io debootstrap       # the private engine and the images of the real-container tests
  patch                       # applies the configuration check's workflow diffs
  qemu-user-static            # runs the aarch64 images and containers of the real-container tests
)
./install.sh "${test_packages[@]}"
# The requirements of the `test` extra, without building tolve a second time.
mapfile -t test_requirements < <(python3 -c 'import tomllib
with open("pyproject.toml", "rb") as file:
    print(*tomllib.load(file)["project"]["optional-dependencies"]["test"], sep="\n")')
echo "Installing the test requirements: ${test_requirements[*]}"
python3 -m pip install --quiet "${test_requirements[@]}"

jobs=$(nproc)
for variant in plain sanitize; do
  dir=build/tests-$variant
  sanitize=$([ $variant = sanitize ] && echo ON || echo OFF)
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOLVE_TESTS=ON -DTOLVE_SANITIZE=$sanitize >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
done

# Each fuzz target for a short while, side by side, one a core.
fuzz/run.sh 15

# Run from outside the source tree, so `import tolve` finds the installed package.
# The tests on the real Docker engine form one xdist group: one worker and one
# engine run them all.
cd tests
python3 -m pytest -n "$jobs" --dist loadgroup -q -p no:cacheprovider -p no:benchmark .

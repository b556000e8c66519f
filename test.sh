#!/usr/bin/env bash
# Installs tolve and what the tests need, then runs every test: the C++ suites
# (plain, then under AddressSanitizer and UndefinedBehaviorSanitizer), each
# fuzz target for a short while, the Python suites against the installed
# package, and the binding's Python tests again against an extension built
# with the two sanitizers.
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

# The binding's faults (an object read after the memory under it was freed,
# one not built whole) live in the interpreter's process, where the C++ suites
# never look. So the extension is built a second time, with AddressSanitizer
# and UndefinedBehaviorSanitizer, into a virtual environment of its own, and
# the tests of the bound classes and modules run again against it.
sanitized_env=$PWD/build/venv-sanitize
sanitizer_reports=$PWD/build/sanitizer-reports
[ -x "$sanitized_env/bin/python" ] || python3 -m venv --system-site-packages "$sanitized_env"
echo "Building and installing tolve with the sanitizers into $sanitized_env"
CXX=g++ CMAKE_BUILD_PARALLEL_LEVEL=$jobs "$sanitized_env/bin/python" -m pip install --quiet \
  --config-settings=cmake.define.TOLVE_SANITIZE=ON --config-settings=cmake.build-type=Debug \
  --config-settings=build-dir=build/python-sanitize .

# Run from outside the source tree, so `import tolve` finds the installed package.
# The tests on the real Docker engine form one xdist group: one worker and one
# engine run them all.
cd tests
python3 -m pytest -n "$jobs" --dist loadgroup -q -p no:cacheprovider -p no:benchmark .

# The sanitized run. The interpreter is not instrumented, so the sanitizers'
# runtimes (those of the compiler that built the extension) are preloaded, as
# they must come before every other library; PYTHONMALLOC=malloc hands Python's
# objects to AddressSanitizer's allocator too, so that a freed one is seen as
# freed; the interpreter leaves its own memory for the exit to reclaim, so leak
# detection is off. AddressSanitizer's reports go to files, as a test holds
# its children's standard error. UndefinedBehaviorSanitizer's cannot (GCC's
# runtime writes them to standard error whatever its log_path), so pytest
# captures Python's streams alone (--capture=sys): a test that dies of one
# leaves its report in the log rather than in a capture file lost with it.
# sanitized_build stops the run unless the sanitized binary is the one loaded.
# Every file but those of the commands run end to end in real environments or
# containers, and in the files kept every test named "real": those time pip and
# Docker rather than the binding.
end_to_end=(test_requirements.py test_test_command.py test_readme.py test_real_containers.py)
rm -rf "$sanitizer_reports" && mkdir -p "$sanitizer_reports"
echo "Running the binding's tests against the extension in $sanitized_env"
sanitized=0
LD_PRELOAD="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libubsan.so)" \
ASAN_OPTIONS="detect_leaks=0:log_path=$sanitizer_reports/asan" \
UBSAN_OPTIONS=print_stacktrace=1 \
PYTHONMALLOC=malloc PATH="$sanitized_env/bin:$PATH" \
  "$sanitized_env/bin/python" -m pytest -p sanitized_build -n "$jobs" -q -p no:cacheprovider \
    -p no:benchmark --capture=sys -k "not real" "${end_to_end[@]/#/--ignore=}" . || sanitized=$?
for report in "$sanitizer_reports"/*; do
  [ -e "$report" ] || continue
  echo "=== $report"
  cat "$report"
  sanitized=1
done
exit $sanitized

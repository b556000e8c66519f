#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them side by side, one a core, each for
# the given number of seconds (default 15), starting from its seeds in
# fuzz/corpus/<target>. Inputs found on the way are kept under
# build/fuzz/corpus/<target>; an input that fails is written to
# build/fuzz/failures/ and the script ends with status 1.
#
#     fuzz/run.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
shift || true
dir=build/fuzz

mkdir -p "$dir"
if ! { CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVE_FUZZ=ON &&
       cmake --build "$dir" -j "$(nproc)"; } >"$dir/build.log" 2>&1; then
  cat "$dir/build.log" >&2
  exit 1
fi

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" _fuzz.cpp)"); done
fi

mkdir -p "$dir/failures"
# One target per core at most: a unit's two seconds are wall-clock time, so
# targets crowded onto fewer cores would time out for no fault of their own.
run_target() {
  local target=$1
  mkdir -p "$dir/corpus/$target"
  # -close_fd_mask=3: the targets' own output (usage texts) is noise here;
  # the fuzzer's report still reaches standard error.
  if "$dir/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=1024 \
       -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/failures/$target-" \
       "$dir/corpus/$target" "fuzz/corpus/$target" >"$dir/$target.log" 2>&1; then
    echo "fuzz $target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/$target.log" | grep -o '[0-9]*$') runs, no failure"
  else
    { echo "fuzz $target: FAILED, see $dir/$target.log"; tail -n 40 "$dir/$target.log"; } >&2
    touch "$dir/failed"
  fi
}

rm -f "$dir/failed"
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= $(nproc))); do wait -n; done
  run_target "$target" &
done
wait
[ ! -e "$dir/failed" ]

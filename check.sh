#!/usr/bin/env bash
# Builds the normal and the sanitizer configurations, runs every test in both,
# then builds the fuzz targets with clang, compares the scripted simulation
# runs and the renderer's checksummed frames of the g++ and clang builds, and
# runs each fuzz target briefly.
set -eu
cd "$(dirname "$0")"
./scripts/install_deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVASK_SANITIZE=ON -DVASK_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")

# the sound library's threads (mixer feed and game thread) under ThreadSanitizer
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVASK_TSAN=ON -DVASK_TESTS=OFF -DVASK_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target sound_tsan_test
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/sound_tsan_test --gtest_brief=1

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVASK_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$jobs"
# Determinism across compilers: the scripted runs give the same world hash,
# tic by tic, from the g++ build and from the clang build.
./build/simhash tests/sim/scripted_runs.txt >build/simhash.txt
UBSAN_OPTIONS=halt_on_error=1 ./build-fuzz/simhash tests/sim/scripted_runs.txt >build-fuzz/simhash.txt
cmp -s build/simhash.txt build-fuzz/simhash.txt \
  || { diff build/simhash.txt build-fuzz/simhash.txt | head -20; echo "DETERMINISM FAILURE: g++ and clang world hashes differ"; exit 1; }
# ... and the renderer draws the frames of its checksum locks alike.
for t in render_demo_frames_test render_bench_frames_test; do
  UBSAN_OPTIONS=halt_on_error=1 "./build-fuzz/$t" --gtest_brief=1 \
    || { echo "DETERMINISM FAILURE: the clang build draws frames differently ($t)"; exit 1; }
done
seconds=${FUZZ_SECONDS:-15}
rm -rf build-fuzz/corpus
./build/vaskgen seeds build-fuzz/corpus
# one fuzz target per core at a time: each runs single-threaded for a fixed time
fuzz_one() {
  f=$1
  name=$(basename "$f")
  mkdir -p "build-fuzz/corpus/$name"
  echo "fuzzing $name for ${seconds}s"
  # a failing input is kept beside its log, never in the source tree
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="build-fuzz/$name-" \
    "build-fuzz/corpus/$name" >"build-fuzz/$name.log" 2>&1 \
    || { tail -50 "build-fuzz/$name.log"; echo "FUZZ FAILURE: $name"; return 1; }
}
export -f fuzz_one
export seconds
for f in build-fuzz/*_fuzz; do [ -x "$f" ] && echo "$f"; done \
  | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1"' _ {} \
  || { echo "FUZZ FAILURE"; exit 1; }
echo "check.sh: all passed"

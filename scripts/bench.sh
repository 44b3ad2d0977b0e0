#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/) and runs the run benchmark: complete runs over a
# generated 16-tile scene with 1, 2, 4 and 8 worker threads. Options go to the benchmark
# (scripts/bench.sh --size small for a quick 2 x 2-tile run; --help lists them all).
# With --micro it runs the micro-benchmark of the per-cell step instead; the options after
# --micro go to Google Benchmark (for example --benchmark_filter=wide).
# Generated scenes are kept in build/bench-data and reused.
set -euo pipefail
cd "$(dirname "$0")/.."

micro=0
if [ "${1:-}" = "--micro" ]; then
  micro=1
  shift
fi

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTK_BUILD_BENCH=ON -DSTK_BUILD_TESTS=OFF \
  -DSTK_BUILD_GUI=OFF >/dev/null
if [ "$micro" = 1 ]; then
  cmake --build build-bench -j "$jobs" --target stk_bench_step
  exec build-bench/bench/stk_bench_step "$@"
fi
cmake --build build-bench -j "$jobs" --target stk_bench_run
exec build-bench/bench/stk_bench_run --data-dir build/bench-data "$@"

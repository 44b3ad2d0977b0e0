#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test; then the core tests once
# more under AddressSanitizer and UndefinedBehaviorSanitizer, and the tests where threads meet
# under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

# The benchmarks are built too (not run), so that they keep up with the engine.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTK_BUILD_BENCH=ON
cmake --build build -j "$jobs"
# Window tests need a display: run everything inside a virtual one.
xvfb-run -a ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${STK_SKIP_SANITIZERS:-0}" != "1" ]; then
  # Built without the window library, as on a compute node: the core, its tests and a headless
  # stavik that runs batches (its tests run with no display).
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTK_SANITIZE=address -DSTK_BUILD_GUI=OFF
  cmake --build build-asan -j "$jobs" --target stk_core_tests stk_core_thread_tests stk_app_tests stk_update_tests \
    stk_catalogue_extension_tests stavik stk_fault_shim
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -L core
  # The process-wide singletons of a batch run live until the process ends.
  env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" -L app

  # The tests where threads meet (label "threads": tests/core/threads, the workers, the tile cache,
  # exports, the log, the background threads that the application stops before it ends; the
  # release-update client; and tests/gui/threads, the run queue of the window with its run threads,
  # under a virtual display), under ThreadSanitizer.
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTK_SANITIZE=thread -DSTK_BUILD_GUI=ON
  cmake --build build-tsan -j "$jobs" --target stk_core_thread_tests stk_update_tests stk_gui_thread_tests
  TSAN_OPTIONS="halt_on_error=1 suppressions=$(pwd)/tests/support/tsan.supp" \
    xvfb-run -a ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads
fi
echo "All tests passed."

#!/usr/bin/env bash
# Builds the engine, storage and import layers with their tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan preset's flags, without the Qt program) and runs those
# tests, halting at the first report and with LeakSanitizer on.
#
#   tools/ci/asan.sh [build folder]     (default: build/ci-asan)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

build="${1:-build/ci-asan}"
jobs="$(nproc)"

cmake --preset asan -B "$build" -DKEYVORA_BUILD_UI=OFF -DKEYVORA_BUILD_BENCHMARKS=OFF \
  -DKEYVORA_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="report_objects=1"
# engine_external_consumer builds an outside project against the installed engine without these
# flags, which cannot link an instrumented library; the ordinary build runs it.
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 900 -E '^engine_external_consumer$'

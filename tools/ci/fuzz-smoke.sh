#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each briefly, side by side, over its committed
# seed corpus and kept crash inputs, so that a regression in a reader shows up in CI.
#
#   tools/ci/fuzz-smoke.sh [build folder] [seconds per target]   (default: build/ci-fuzz, 15)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

build="${1:-build/ci-fuzz}"
seconds="${2:-15}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKEYVORA_BUILD_FUZZERS=ON -DKEYVORA_BUILD_UI=OFF -DKEYVORA_BUILD_TESTS=OFF \
  -DKEYVORA_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)" --target keyvora_fuzzers

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if ! fuzz/run.sh "$build" "$seconds" --parallel --work "$work"; then
  for log in "$work"/*/log; do
    echo "== $log"
    tail -n 60 "$log"
  done
  exit 1
fi

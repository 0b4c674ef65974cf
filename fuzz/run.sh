#!/usr/bin/env bash
# Runs the libFuzzer targets, each for a given time, starting from the committed seed corpus.
# Usage: fuzz/run.sh BUILD_DIR SECONDS [--parallel] [--work DIR] [TARGET...]
#   BUILD_DIR   a build folder configured with KEYVORA_BUILD_FUZZERS=ON (targets already built)
#   SECONDS     time per target
#   --parallel  run the targets side by side instead of one after the other
#   --work DIR  keep the growing corpora, crash inputs and logs there (default: a temporary folder)
#   TARGET      fuzz target names (default: every fuzz_* target found in BUILD_DIR/fuzz)
# New inputs never go into the committed corpus. Exits non-zero when any target found a crash,
# a leak, a sanitizer report or a time-out; the input is left in the work folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${1:?build folder}"
seconds="${2:?seconds per target}"
shift 2
parallel=0
work=""
targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --parallel) parallel=1 ;;
    --work) work="$2"; shift ;;
    *) targets+=("$1") ;;
  esac
  shift
done
if [[ -z "$work" ]]; then
  work="$(mktemp -d)"
fi
mkdir -p "$work"
if [[ ${#targets[@]} -eq 0 ]]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [[ -x "$exe" && -f "$exe" ]] && targets+=("$(basename "$exe")")
  done
fi
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "fuzz: no targets in $build/fuzz" >&2
  exit 2
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

run_one() {
  local name="$1" corpus_name="${1#fuzz_}"
  local out="$work/$name"
  mkdir -p "$out/corpus" "$out/artifacts"
  local seeds=()
  [[ -d "$here/corpus/$corpus_name" ]] && seeds+=("$here/corpus/$corpus_name")
  [[ -d "$here/regressions/$corpus_name" ]] && seeds+=("$here/regressions/$corpus_name")
  local dict=()
  [[ -f "$here/$corpus_name.dict" ]] && dict=("-dict=$here/$corpus_name.dict")
  # -rss_limit_mb: a reader must stay bounded on any input; -timeout: no input may hang it.
  "$build/fuzz/$name" "$out/corpus" "${seeds[@]}" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$out/artifacts/" >"$out/log" 2>&1
}

status=0
pids=()
for name in "${targets[@]}"; do
  if [[ $parallel -eq 1 ]]; then
    run_one "$name" & pids+=($!)
  else
    run_one "$name" || status=1
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

for name in "${targets[@]}"; do
  log="$work/$name/log"
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
  found="$(ls "$work/$name/artifacts" | wc -l)"
  echo "fuzz: $name: ${runs:-?} executions, $found finding(s)"
  if [[ "$found" != 0 ]]; then
    grep -m3 -E 'ERROR|SUMMARY|violated' "$log" || true
    status=1
  fi
done
echo "fuzz: logs and corpora in $work"
exit $status

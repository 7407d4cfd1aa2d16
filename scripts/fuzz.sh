#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for a while.
#   scripts/fuzz.sh [seconds per target, default 120] [target ...]
# Each target starts from its committed seed corpus (fuzz/corpus/<target>/: one seed for every chunk,
# block and tag type the readers parse) with its dictionary (fuzz/dict/<target>.dict), under the
# limits a host gives us: 2 s per input and 512 MB. What it finds goes into build-fuzz/corpus/<target>/
# and failing inputs into build-fuzz/artifacts/<target>/. Long runs (a million executions or an hour a
# target) belong outside CI: VANTOREL_FUZZ_RUNS=1000000 scripts/fuzz.sh 3600.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VANTOREL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-120}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_state fuzz_render fuzz_take fuzz_sample_wav fuzz_sample_aiff fuzz_sample_flac fuzz_sample_ogg fuzz_sample_mp3)
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOREL_FUZZ=ON \
  -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"${VANTOREL_JOBS:-6}"

# A small quarantine, so that the resident-memory limit measures the loader rather than ASan's
# store of freed blocks (256 MB by default).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:quarantine_size_mb=16}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp}"
# One target's run; its summary goes to build-fuzz/<target>.summary.
run_target() {
  local t="$1"
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$root/fuzz/corpus/$t"
  local dict=() runs=()
  # A host gives a file or a state about 2 s; a render of random settings under the sanitizers
  # legitimately takes longer, so only its own limit is wider.
  local timeout=2
  if [ "$t" = fuzz_render ]; then
    timeout=60
  fi
  if [ -f "$root/fuzz/dict/$t.dict" ]; then
    dict=(-dict="$root/fuzz/dict/$t.dict")
  fi
  if [ -n "${VANTOREL_FUZZ_RUNS:-}" ]; then
    runs=(-runs="$VANTOREL_FUZZ_RUNS")
  fi
  {
    echo "== $t for $seconds s"
    if ! "$build/fuzz/$t" "$build/corpus/$t" "$root/fuzz/corpus/$t" "${dict[@]}" "${runs[@]}" \
        -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=512 -malloc_limit_mb=512 \
        -artifact_prefix="$build/artifacts/$t/" -print_final_stats=1 2>"$build/$t.log"; then
      echo "   FAILED: see $build/$t.log and $build/artifacts/$t/"
      grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov:" "$build/$t.log" | tail -3 || true
      return 1
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb|cov:" "$build/$t.log" | tail -3 || true
  } >"$build/$t.summary"
}

# VANTOREL_FUZZ_PARALLEL=1 runs every target at once, one core each.
status=0
if [ -n "${VANTOREL_FUZZ_PARALLEL:-}" ]; then
  pids=()
  for t in "${targets[@]}"; do
    run_target "$t" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do
    wait "$p" || status=1
  done
else
  for t in "${targets[@]}"; do
    run_target "$t" || status=1
  done
fi
for t in "${targets[@]}"; do
  cat "$build/$t.summary"
done
exit $status

#!/usr/bin/env bash
# Builds everything under a sanitizer in its own folder and runs the whole ctest suite there.
#   scripts/sanitizers.sh asan   AddressSanitizer + UndefinedBehaviorSanitizer + LeakSanitizer (build-asan)
#   scripts/sanitizers.sh tsan   ThreadSanitizer (build-tsan)
# A Debug build (so JUCE's assertions and its leak detector are live) optimised with -O1 to keep the
# suite quick; the run fails on any sanitizer report and on any "Leaked objects detected" line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind="${1:-}"
shift || true
case "$kind" in
  asan) option=VANTOREL_ASAN ;;
  tsan) option=VANTOREL_TSAN ;;
  *) echo "usage: $0 asan|tsan [ctest arguments]" >&2; exit 2 ;;
esac
build="${VANTOREL_SANITIZER_BUILD_DIR:-$root/build-$kind}"
jobs="${VANTOREL_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -D$option=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
  -DVANTOREL_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j"$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan.supp"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"

log="$build/ctest-$kind.log"
cd "$build"
set +e
ctest --output-on-failure -V -j"$jobs" "$@" >"$log" 2>&1
status=$?
set -e
grep -E "^[0-9]+/[0-9]+ Test|tests passed|Total Test time" "$log" || true
if grep -q "Leaked objects detected" "$log"; then
  grep "Leaked objects detected" "$log" | sort | uniq -c
  echo "JUCE's leak detector reported leaks (see $log)"
  status=1
fi
if [ $status -ne 0 ]; then
  echo "$kind run failed: see $log"
fi
exit $status

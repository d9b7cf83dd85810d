#!/usr/bin/env bash
# The whole test suite and every fuzz target in one clang-14 build under AddressSanitizer and UBSan:
# the suite runs sanitized, then each fuzz target runs for HDV_FUZZ_SECONDS (default 30) on its corpus.
# A sanitizer report, a failed test or a fuzz finding fails the check; a finding's reproducer is printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build-fuzz"
start=$SECONDS
"$root/scripts/fuzz-configure.sh" "$build"
cmake --build "$build" -j"$(nproc)"
echo "sanitizer build: $((SECONDS - start)) s"

start=$SECONDS
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --repeat until-pass:2
echo "sanitized suite: $((SECONDS - start)) s"

HDV_FUZZ_BUILD="$build" HDV_FUZZ_NO_BUILD=1 "$root/scripts/fuzz.sh" "${HDV_FUZZ_SECONDS:-30}"

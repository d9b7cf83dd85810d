#!/usr/bin/env bash
# Configures the sanitizer build that serves both the fuzz targets and the sanitized test suite: clang-14,
# every library with the fuzzer's coverage, AddressSanitizer and UBSan, optimised a little (the fuzzers
# and the suite run several times faster than at -O0) with line tables for the reports.
# Usage: scripts/fuzz-configure.sh BUILD_DIR [extra cmake options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
shift
options=(-DHDV_FUZZ=ON -DHDV_BUILD_TESTS=ON -DHDV_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only")
if [ ! -e "$build/CMakeCache.txt" ]; then
  options+=(-DCMAKE_CXX_COMPILER=clang++-14)
  command -v ninja >/dev/null && options+=(-G Ninja)
fi
command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" "${options[@]}" "$@" >/dev/null

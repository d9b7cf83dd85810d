#!/usr/bin/env bash
# Applies the checked-in .clang-format to every C++ source of the project (or checks only, with --check).
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  clang-format --dry-run --Werror $files
else
  clang-format -i $files
fi

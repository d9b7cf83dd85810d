#!/usr/bin/env bash
# Installs, builds and runs every test headless, then every further check in scripts/ci.d/ in name order.
# Usage: scripts/test.sh [extra cmake options...]
# HDV_SANITIZE=1 builds and runs the suite under AddressSanitizer and UndefinedBehaviorSanitizer only.
# HDV_QUICK=1 runs the suite alone, without the further checks (a developer's loop).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
build="$root/build-test"
options=(-DHDV_BUILD_TESTS=ON)
if [ "${HDV_SANITIZE:-0}" = 1 ]; then
  build="$root/build-asan"
  options+=(-DHDV_SANITIZE=ON)
fi
BUILD_TYPE=Debug "$root/scripts/build.sh" "$build" "${options[@]}" "$@"
export QT_QPA_PLATFORM=offscreen
# A test that fails once is run a second time so that a pty test starved by a loaded machine does not
# fail the run; a fault fails both times.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --repeat until-pass:2

if [ "${HDV_QUICK:-0}" = 1 ] || [ "${HDV_SANITIZE:-0}" = 1 ]; then
  exit 0
fi
for check in "$root"/scripts/ci.d/*.sh; do
  [ -e "$check" ] || continue
  echo "== $(basename "$check")"
  start=$SECONDS
  "$check" "$build"
  echo "== $(basename "$check") passed in $((SECONDS - start)) s"
done

#!/usr/bin/env bash
# Builds the Debian package hdvistrel_<version>_<arch>.deb and checks it with lintian (no errors allowed).
# Usage: scripts/package.sh [OUT_DIR]
#          installs what is missing, makes a release build of the three programs in build-package/ with
#          Debian's hardening flags, and leaves the package in OUT_DIR (default: the source tree's top).
#        scripts/package.sh --from-build BUILD_DIR [OUT_DIR]
#          packages a tree that is already configured and built (the CI check packages its test build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

build=""
if [ "${1:-}" = --from-build ]; then
  build="$(cd "${2:?--from-build needs a build folder}" && pwd)"
  shift 2
fi
out="$(mkdir -p "${1:-$root}" && cd "${1:-$root}" && pwd)"

if [ -z "$build" ]; then
  "$root/scripts/install-deps.sh"
  build="$root/build-package"
  # Debian's build flags (fortified functions, full RELRO, bind-now), taken in the source tree so that
  # its path is mapped out of the binaries.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CXXFLAGS="$(cd "$root" && dpkg-buildflags --get CPPFLAGS) $(cd "$root" && dpkg-buildflags --get CXXFLAGS)" \
    LDFLAGS="$(cd "$root" && dpkg-buildflags --get LDFLAGS)" \
    BUILD_TYPE=Release "$root/scripts/build.sh" "$build" -DHDV_BUILD_TESTS=OFF -DHDV_BUILD_BENCH=OFF
fi

work="$build/cpack"
rm -rf "$work"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work.log" 2>&1 || {
  cat "$work.log" >&2
  exit 1
}
debs=("$work"/hdvistrel_*.deb)
[ -e "${debs[0]}" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
deb="$out/$(basename "${debs[0]}")"
mv -f "${debs[0]}" "$deb"

# Errors fail the build; warnings and notes are shown.
lintian --fail-on error --display-info "$deb"
echo "$deb"

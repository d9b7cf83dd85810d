#!/usr/bin/env bash
# Builds the Debian package from the test build (scripts/package.sh, lintian without errors), unpacks it
# into a scratch root and checks what it installs: the programs run and report the project's version,
# the command-line tool converts a bitmap, the desktop entry and metadata validate, the manual pages
# format cleanly and cover every option, bash completion completes, and a refused port gets the
# dialout fix. Usage: scripts/ci.d/40-package.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?usage: 40-package.sh BUILD_DIR}" && pwd)"
scratch="$(mktemp -d)"
emulator_pid=""
cleanup() {
  [ -z "$emulator_pid" ] || kill "$emulator_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "40-package: $*" >&2
  exit 1
}
step() { echo "-- $*"; }

version="$(sed -n 's/^project(HDVistrel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

step "package (version $version)"
"$root/scripts/package.sh" --from-build "$build" "$scratch" | tee "$scratch/package.log"
deb="$(tail -n 1 "$scratch/package.log")"
[ "$(basename "$deb")" = "hdvistrel_${version}_$(dpkg --print-architecture).deb" ] || fail "unexpected package name $deb"
for field in Version Section Maintainer Description Depends; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field field"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
dpkg-deb -f "$deb" Depends | grep -q libqt6serialport6 || fail "Depends lacks what dpkg-shlibdeps finds"

step "unpack into a scratch root"
dest="$scratch/root"
dpkg-deb -x "$deb" "$dest"
usr="$dest/usr"
for file in bin/hdvistrel bin/hdvistrel-cli bin/hdvistrel-emulator \
  share/applications/com.morva.hdvistrel.desktop share/metainfo/com.morva.hdvistrel.metainfo.xml \
  share/icons/hicolor/scalable/apps/hdvistrel.svg share/bash-completion/completions/hdvistrel-cli \
  share/man/man1/hdvistrel.1.gz share/man/man1/hdvistrel-cli.1.gz share/man/man1/hdvistrel-emulator.1.gz \
  share/doc/hdvistrel/copyright share/doc/hdvistrel/changelog.gz; do
  [ -e "$usr/$file" ] || fail "the package lacks /usr/$file"
done
for size in 16 22 24 32 48 64 128 256; do
  png="$usr/share/icons/hicolor/${size}x${size}/apps/hdvistrel.png"
  [ -e "$png" ] || fail "no ${size}x${size} icon"
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
  [ $(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4)) = "${size}x$size" ] ||
    fail "the ${size}x${size} icon has another size"
done
if command -v rsvg-convert >/dev/null; then
  mkdir "$scratch/icons"
  "$root/packaging/icons/render.sh" "$scratch/icons"
  for png in "$scratch"/icons/*.png; do
    cmp -s "$png" "$root/packaging/icons/$(basename "$png")" ||
      fail "packaging/icons/$(basename "$png") is not rendered from hdvistrel.svg: run packaging/icons/render.sh"
  done
fi

step "installed programs"
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
[ "$("$usr/bin/hdvistrel-cli" --version)" = "hdvistrel-cli $version" ] || fail "hdvistrel-cli --version"
[ "$("$usr/bin/hdvistrel" --version)" = "HDVistrel $version" ] || fail "hdvistrel --version"
[ "$("$usr/bin/hdvistrel-emulator" --version)" = "hdvistrel-emulator $version" ] || fail "hdvistrel-emulator --version"

# A 4 x 2 24-bit bitmap: the HD model's conversion gives one 16-bit word per pixel.
le32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
{
  printf 'BM' && le32 78 && le32 0 && le32 54
  le32 40 && le32 4 && le32 2 && printf '\x01\x00\x18\x00' && le32 0 && le32 24 && le32 2835 && le32 2835 && le32 0 && le32 0
  printf '\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x80\x80\x80\x10\x20\x30\xff\xff\xff'
} >"$scratch/logo.bmp"
"$usr/bin/hdvistrel-cli" --settings "$scratch/cli.ini" --model 5 --format rgb convert "$scratch/logo.bmp" \
  -o "$scratch/logo.words" || fail "hdvistrel-cli convert failed"
[ "$(stat -c %s "$scratch/logo.words")" = 16 ] || fail "hdvistrel-cli convert wrote $(stat -c %s "$scratch/logo.words") bytes, not 16"

step "desktop entry and metadata"
desktop-file-validate "$usr/share/applications/com.morva.hdvistrel.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/com.morva.hdvistrel.metainfo.xml" >"$scratch/appstream.log" ||
  { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate"; }
grep -q "<release version=\"$version\"" "$usr/share/metainfo/com.morva.hdvistrel.metainfo.xml" ||
  fail "the metadata's release is not $version"

step "manual pages"
for program in hdvistrel hdvistrel-cli hdvistrel-emulator; do
  page="$usr/share/man/man1/$program.1.gz"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$program.1: $warnings"
  text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)"
  for option in $("$usr/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "$program.1 does not describe $option"
  done
  grep -q 'sudo adduser \$USER dialout' <<<"$text" || [ "$program" = hdvistrel-emulator ] ||
    fail "$program.1 does not give the dialout fix"
done

step "bash completion"
completes() { # expected, then the words of the command line
  local expected=$1
  shift
  local got
  got="$(bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
    function=$(complete -p "$1" | sed "s/.*-F \([^ ]*\) .*/\1/"); $function
    ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$usr/share/bash-completion/completions/hdvistrel-cli" "$@" | sort | tr '\n' ' ')"
  [ "$got" = "$expected" ] || fail "completing '$*' gave '$got', not '$expected'"
}
completes "select-logo send-logo send-schedule set-time " hdvistrel-cli se
completes "off on toggle " hdvistrel-cli --port 5 take ''
completes "ntsc pal " hdvistrel-cli standard ''
completes "--json " hdvistrel-cli status --js
completes "1 15 3 31 4 5 7 " hdvistrel-cli --model ''
completes "ycbcr " hdvistrel-cli --format = y
completes "$scratch/logo.bmp " hdvistrel-cli convert "$scratch/logo.b"
completes "$scratch/logo.bmp " hdvistrel-cli preview "$scratch/logo.b"
completes "$scratch/logo.bmp " hdvistrel-cli --port "$scratch/logo.b"
devices="$(for d in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/*; do [ ! -e "$d" ] || echo "$d"; done | sort | tr '\n' ' ')"
completes "$devices" hdvistrel-cli --port ''
completes "rfc2217:// " hdvistrel-cli --port rf
completes "tcp:// " hdvistrel --port t
completes "--emulator " hdvistrel --em
completes "--model " hdvistrel-emulator --mo

# The refused port: the emulator's pseudo-terminal belongs to root, so another user may not open it.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
  step "a refused port gets the dialout fix"
  mkfifo "$scratch/emulator.out"
  "$usr/bin/hdvistrel-emulator" --quiet >"$scratch/emulator.out" &
  emulator_pid=$!
  read -r pty <"$scratch/emulator.out" || true
  [ -c "$pty" ] || fail "the emulator gave no pseudo-terminal"
  chmod 600 "$pty"
  chmod 755 "$scratch"
  mkdir -m 777 "$scratch/nobody"
  set +e
  runuser -u nobody -- env HOME="$scratch/nobody" XDG_CONFIG_HOME="$scratch/nobody" XDG_RUNTIME_DIR= \
    "$usr/bin/hdvistrel-cli" --settings "$scratch/nobody/settings.ini" --port "$pty" --timeout 1 status \
    2>"$scratch/refused.log"
  code=$?
  set -e
  [ "$code" = 3 ] || { cat "$scratch/refused.log" >&2; fail "a refused port ended with $code, not 3"; }
  grep -q 'Port in use by another process - Com-16 is not available.' "$scratch/refused.log" &&
    grep -q "No permission to open $pty. .*sudo adduser \$USER dialout, then log in again." "$scratch/refused.log" ||
    { cat "$scratch/refused.log" >&2; fail "a refused port did not give the message and the dialout fix"; }
fi
echo "40-package: $(basename "$deb") checked"

#!/usr/bin/env bash
# Installs, builds and starts HDVistrel. Without --port it runs against the built-in emulated device.
# Usage: scripts/run.sh [--port N|DEVICE] [--settings FILE] [other program options]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DHDV_BUILD_TESTS=OFF -DHDV_BUILD_BENCH=OFF
args=("$@")
case " ${args[*]-} " in
  *" --port "*|*" --port="*|*" --emulator "*) ;;
  *) args+=(--emulator) ;;
esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a "$root/build/hdvistrel" "${args[@]}"
fi
exec "$root/build/hdvistrel" "${args[@]}"

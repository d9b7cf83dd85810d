#!/usr/bin/env bash
# Two runs of the tool on one settings file at the same moment, `fade N` on one terminal server and `mix M`
# on another (scripted servers on 127.0.0.1 that take the bytes and say nothing), ROUNDS times: counts the
# rounds in which a change is missing from the file afterwards (each run stores its value before it sends).
# Usage: bench/settings-race.sh TOOL [ROUNDS]
set -uo pipefail
tool="$1"
rounds="${2:-100}"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'kill "${servers[@]}" 2>/dev/null; rm -rf "$scratch"' EXIT
servers=()
ports=()
for n in 1 2; do
  python3 "$here/../tests/support/misbehaving-server.py" silent >"$scratch/port$n" &
  servers+=($!)
  while [ ! -s "$scratch/port$n" ]; do sleep 0.05; done
  ports+=("$(head -1 "$scratch/port$n")")
done
settings="$scratch/HDVistrel.ini"
printf '[FormInit]\nQX_Model=5\n' >"$settings"
export XDG_DATA_HOME="$scratch/data"
lost=0
for ((i = 1; i <= rounds; i++)); do
  fade=$((i % 100)) mix=$(((i * 7) % 100))
  "$tool" --settings "$settings" --port "tcp://127.0.0.1:${ports[0]}" --timeout 1 fade "$fade" >/dev/null 2>&1 &
  a=$!
  "$tool" --settings "$settings" --port "tcp://127.0.0.1:${ports[1]}" --timeout 1 mix "$mix" >/dev/null 2>&1 &
  b=$!
  wait $a $b
  got_fade=$(sed -n 's/^Slider-FADE=//p' "$settings")
  got_mix=$(sed -n 's/^Slider-MIX=//p' "$settings")
  if [ "$got_fade" != "$fade" ] || [ "$got_mix" != "$mix" ]; then
    lost=$((lost + 1))
  fi
done
echo "rounds $rounds, a change lost in $lost"

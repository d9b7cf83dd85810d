#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, AddressSanitizer and UBSan) and runs each in turn on its seed
# corpus from fuzz/corpus/, SECONDS each (default 30). A finding stops that target; the script then prints
# the reproducer (path and base64) and exits 1 after the last target.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]        targets: bitmap reply upload settings emulator cli network
#   HDV_FUZZ_BUILD=DIR   build folder (default build-fuzz); HDV_FUZZ_NO_BUILD=1 uses it as it is
#   HDV_FUZZ_KEEP_GOING=1  keep fuzzing after a finding (fork mode) and count the findings
# Faults listed in fuzz/open-faults.txt are not mended yet: their reproducers are left out of the seeds and
# the targets only note their checks.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(bitmap reply upload settings emulator cli network api)
build="${HDV_FUZZ_BUILD:-$root/build-fuzz}"

if [ "${HDV_FUZZ_NO_BUILD:-0}" != 1 ]; then
  "$root/scripts/fuzz-configure.sh" "$build"
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
# Faults not mended yet: their reproducers stay out and their checks only take note.
open_list="$root/fuzz/open-faults.txt"
open_reproducers=()
open_numbers=()
if [ -e "$open_list" ]; then
  while read -r number files; do
    case "$number" in '' | '#'*) continue ;; esac
    open_numbers+=("$number")
    read -ra names <<<"$files"
    open_reproducers+=("${names[@]}")
  done <"$open_list"
fi
export HDV_FUZZ_OPEN_FAULTS="${open_numbers[*]:-}"
((${#open_numbers[@]} == 0)) || echo "== faults not mended yet, left out: ${open_numbers[*]}"
failed=()
summary=()
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  work="$build/fuzz-work/$target"
  rm -rf "$work"
  mkdir -p "$work/seeds" "$work/found" "$work/findings"
  for seed in "$root/fuzz/corpus/$target"/*; do
    name="$target/$(basename "$seed")"
    [[ " ${open_reproducers[*]:-} " == *" $name "* ]] && continue
    cp "$seed" "$work/seeds/"
  done
  flags=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$work/findings/")
  [ "${HDV_FUZZ_KEEP_GOING:-0}" = 1 ] && flags+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  echo "== fuzz_$target for $seconds s"
  log="$work/log"
  status=0
  # Through a pipe: a target that limits the size of the files it writes must not cut its own log.
  "$binary" "${flags[@]}" "$work/found" "$work/seeds" 2>&1 | cat >"$log" || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  [ -n "$runs" ] || runs=$(grep -o '#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
  peak=$(grep -oE 'peak_rss_mb: *[0-9]+|rss: [0-9]+Mb' "$log" | grep -oE '[0-9]+' | sort -n | tail -1 || true)
  # Slow inputs are written too (slow-unit-*); they are not findings.
  findings=$(find "$work/findings" -type f ! -name 'slow-unit-*' | wc -l)
  summary+=("$(printf '%-9s %10s executions  %3s findings  peak %5s MiB' "$target" "${runs:-?}" "$findings" "${peak:-?}")")
  grep -h '==fuzz== open fault' "$log" | sort -u || true
  if ((status != 0 || findings > 0)); then
    failed+=("$target")
    grep -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|==fuzz== (finding|detail)|^ +#[0-9]+ ' "$log" | head -40 || true
    for artifact in "$work/findings"/{crash,timeout,oom,leak}-*; do
      [ -e "$artifact" ] || continue
      echo "-- reproducer $artifact ($(stat -c %s "$artifact") bytes), base64:"
      head -c 65536 "$artifact" | base64
      echo "-- run it again: $binary $artifact"
    done
    ((findings > 0)) || tail -30 "$log"
  fi
done

echo "== fuzz summary ($seconds s each)"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "== findings in: ${failed[*]}"
  exit 1
fi

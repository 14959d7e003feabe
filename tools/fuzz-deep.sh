#!/usr/bin/env bash
# Runs fuzz targets of the check build for a long time each, with every target's corpus kept
# between runs, and reports what each run did: executions per second, coverage when the corpus
# was loaded and at the end, the corpus size and the findings (crashes, leaks, time-outs and
# memory blow-ups, kept as files to replay).
#
#   tools/fuzz-deep.sh [-t SECONDS] [-j JOBS] [-b BUILD] [-w WORK] [-m] [TARGET...]
#
#   -t  seconds per target (default 600; 0 runs nothing, for -m on what earlier runs kept)
#   -j  targets run side by side (default 2)
#   -b  the check build with the fuzz targets (default build/check)
#   -w  where the corpora, findings and logs are kept (default BUILD/fuzz-deep)
#   -m  after the runs, minimise each target's kept corpus together with its committed seeds
#       into fuzz/corpus/<name>: the committed corpus then covers what the deep runs found. Every
#       named seed (made by hand or by a test, such as rich.bin or finding-*) stays in it as it is,
#       whatever it covers: tests read some of them; only inputs named by their hash are merged
#   -s  with -m, the most KB a target's committed corpus keeps (default 48): past it the largest
#       inputs are left out, so that the repository stays small; the deep corpus keeps them all
#   TARGET  names such as SavedGameRead (default: every fuzz_* of the build)
#
# The first run of a target starts from its committed corpus under fuzz/corpus; later runs go on
# from what earlier runs found. The table of results is printed at the end and kept in
# WORK/summary.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=600
jobs=2
build=build/check
work=
minimise=0
most_kb=48
while getopts "t:j:b:w:ms:" option; do
  case $option in
  t) seconds=$OPTARG ;;
  j) jobs=$OPTARG ;;
  b) build=$OPTARG ;;
  w) work=$OPTARG ;;
  m) minimise=1 ;;
  s) most_kb=$OPTARG ;;
  *) sed -n '2,23p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $seconds =~ ^[0-9]+$ ]] || { echo "fuzz-deep: -t takes a number of seconds" >&2; exit 2; }
[[ $jobs =~ ^[0-9]+$ && $jobs -gt 0 ]] || { echo "fuzz-deep: -j takes a number of targets" >&2; exit 2; }
work=${work:-$build/fuzz-deep}
mkdir -p "$work"

targets=()
if (($#)); then
  for name in "$@"; do
    target="$build/fuzz/fuzz_${name#fuzz_}"
    [[ -x $target ]] || { echo "fuzz-deep: $target is not built" >&2; exit 1; }
    targets+=("$target")
  done
else
  for target in "$build"/fuzz/fuzz_*; do
    [[ -x $target ]] && targets+=("$target")
  done
fi
((${#targets[@]})) || { echo "fuzz-deep: no fuzz target in $build/fuzz" >&2; exit 1; }

# One target: its kept corpus (seeded from the committed one), its findings folder and its log.
# Prints one line of the table.
deep_one() {
  local target=$1 name corpus findings log status=0 inited done_line execs rate start end size found
  name=$(basename "$target")
  name=${name#fuzz_}
  corpus="$work/$name/corpus"
  findings="$work/$name/findings"
  log="$work/$name/last.log"
  mkdir -p "$corpus" "$findings"
  if [[ -d fuzz/corpus/$name ]] && [[ -z $(ls -A "$corpus") ]]; then
    cp -r "fuzz/corpus/$name"/. "$corpus"/
  fi
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || status=$?
  inited=$(grep -m1 -E 'INITED' "$log" || true)
  done_line=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -1 || true)
  start=$(grep -Eo 'cov: [0-9]+' <<<"$inited" | awk '{print $2}')
  end=$(grep -Eo 'cov: [0-9]+' <<<"$done_line" | awk '{print $2}')
  execs=$(grep -Eo 'stat::number_of_executed_units:[[:space:]]*[0-9]+' "$log" | awk '{print $2}')
  rate=$(grep -Eo 'stat::average_exec_per_sec:[[:space:]]*[0-9]+' "$log" | awk '{print $2}')
  size=$(find "$corpus" -type f | wc -l)
  found=$(find "$findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-20s %6ss %12s %9s %9s %9s %8s %9s%s\n' "$name" "$seconds" "${execs:--}" "${rate:--}" \
    "${start:--}" "${end:-${start:--}}" "$size" "$found" "$( ((status)) && echo "  (stopped: see $log)")"
}
export -f deep_one
export work seconds

if ((seconds > 0)); then
  header=$(printf '%-20s %7s %12s %9s %9s %9s %8s %9s' target time executions "exec/s" "cov start" "cov end" corpus findings)
  results=$(printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'deep_one "$1"' _ {})
  {
    echo "$header"
    sort <<<"$results"
  } | tee "$work/summary.txt"
fi

if ((minimise)); then
  for target in "${targets[@]}"; do
    name=$(basename "$target")
    name=${name#fuzz_}
    # A target no run of this folder has kept anything for leaves its committed corpus as it is.
    if [[ ! -d $work/$name/corpus ]]; then
      echo "Nothing kept for $name in $work: its corpus stays as it is"
      continue
    fi
    merged=$(mktemp -d)
    sources=("$work/$name/corpus")
    [[ -d fuzz/corpus/$name ]] && sources=("fuzz/corpus/$name" "${sources[@]}")
    if "$target" -set_cover_merge=1 -use_counters=0 -rss_limit_mb=2048 -timeout=25 "$merged" "${sources[@]}" >"$work/$name/merge.log" 2>&1; then
      kept=$(mktemp -d)
      find "fuzz/corpus/$name" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$kept"/ \; 2>/dev/null || true
      rm -rf "fuzz/corpus/$name"
      mkdir -p "fuzz/corpus/$name"
      # The smallest inputs first, within the size kept; the named seeds always, and once: the
      # merge names its copy of a named seed by the seed's hash.
      named=$(find "$kept" -type f -exec sha1sum {} + | awk '{print $1}')
      total=0
      while read -r size file; do
        grep -qx "$(basename "$file")" <<<"$named" && continue
        ((total + size <= most_kb * 1024)) || continue
        total=$((total + size))
        cp "$file" "fuzz/corpus/$name"/
      done < <(find "$merged" -type f -printf '%s %p\n' | sort -n)
      cp "$kept"/* "fuzz/corpus/$name"/ 2>/dev/null || true
      rm -rf "$kept"
      echo "Minimised $name: $(find "$merged" -type f | wc -l) inputs cover the runs; kept $(find "fuzz/corpus/$name" -type f | wc -l), $(du -sb "fuzz/corpus/$name" | cut -f1) bytes"
    else
      echo "Minimising $name failed: see $work/$name/merge.log"
    fi
    rm -rf "$merged"
  done
fi

#!/usr/bin/env bash
# The export content check of a 32 MiB document against its floor program, as a ratio of times
# (ours / floor). Runs the two programs in turn, one check per pair, and prints for each document
# kind the median, smallest and largest ratio of the pairs:
#   RATIO export-content-check <median> min=<x> max=<y> runs=<n>          (PDF)
#   RATIO export-content-check-csv <median> min=<x> max=<y> runs=<n>
#   bench/export_check/run.sh [build folder]     (default: build-release, configured for Release)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-$root/build-release}
runs=${QB_BENCH_RUNS:-9}
# Builds nothing: the two programs come from an optimised build made beforehand.
ours="$build/bench/export_check/export_check_bench"
floor="$build/bench/export_check/export_check_floor"
for program in "$ours" "$floor"; do
  if [ ! -x "$program" ]; then
    echo "missing $program: build $build with -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_BENCH=ON" >&2
    exit 1
  fi
done

for kind in pdf csv; do
  ratios=()
  for _ in $(seq "$runs"); do
    a=$("$ours" "$kind" 1)
    b=$("$floor" "$kind" 1)
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
  done
  name=export-content-check
  [ "$kind" = csv ] && name=export-content-check-csv
  printf '%s\n' "${ratios[@]}" | sort -n | awk -v name="$name" '
    { r[NR] = $1 }
    END { printf "RATIO %s %.3f min=%.3f max=%.3f runs=%d\n", name, r[int((NR + 1) / 2)], r[1], r[NR], NR }'
done

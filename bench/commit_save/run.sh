#!/usr/bin/env bash
# The committed save against its floor: runs the two programs in turn (save, floor, save, floor
# ...), each with a fresh folder, and prints the time ratio of each pair's median, min and max, and
# the save's peak memory (PSS of its process, the median over the runs) as a multiple of the
# document.
#   bench/commit_save/run.sh [BUILD_DIR] [pairs]   (default build-release, 9 pairs)
# Builds nothing: BUILD_DIR must be configured with -DQB_BUILD_BENCH=ON and built. Folders go
# under TMPDIR (or /tmp): point it at the disk to measure.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-$root/build-release}
pairs=${2:-9}
bench="$build/bench/commit_save/commit_save_bench"
floor="$build/bench/commit_save/commit_save_floor"
for program in "$bench" "$floor"; do
  [ -x "$program" ] || { echo "missing $program: build with -DQB_BUILD_BENCH=ON" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/qb-commit-save-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$bench" --make-document "$work/document.b64"

# One run in a fresh folder: "<ms> <pss bytes> <document bytes>".
run() {
  local folder
  folder=$(mktemp -d "$work/run-XXXXXX")
  "$1" "$work/document.b64" "$folder" | awk '{v[$1]=$2} END {print v["ms"], v["pss"], v["document"]}'
  rm -rf "$folder"
}

run "$bench" >/dev/null
run "$floor" >/dev/null
results="$work/results"
for _ in $(seq "$pairs"); do
  echo "$(run "$bench") $(run "$floor")" >>"$results"
done
python3 - "$results" <<'PY'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1])]
ratios = [save_ms / floor_ms for save_ms, _, _, floor_ms, _, _ in rows]
peaks = [save_pss / document for _, save_pss, document, _, _, _ in rows]
floor_peaks = [floor_pss / document for _, _, document, _, floor_pss, _ in rows]
print("commit-save: save %.1f ms, floor %.1f ms (medians); peak PSS save %.2fx, floor %.2fx the document"
      % (statistics.median(r[0] for r in rows), statistics.median(r[3] for r in rows),
         statistics.median(peaks), statistics.median(floor_peaks)))
print("RATIO commit-save %.3f min=%.3f max=%.3f runs=%d"
      % (statistics.median(ratios), min(ratios), max(ratios), len(ratios)))
print("PEAK commit-save %.3f" % statistics.median(peaks))
PY

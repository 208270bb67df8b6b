#!/usr/bin/env bash
# Runs every benchmark and ends with one line per figure, so that runs can be compared:
#   RATIO <name> <median> min=<x> max=<y> runs=<n>     (a time ratio)
#   PEAK <name> <ratio>                                (peak memory against its floor)
#   SIZE <name> <bytes>                                (a size on disk)
# A benchmark whose runner is missing or fails gives `RATIO <name> n/a` and the rest go on.
#
#   bench/run-all.sh [BUILD_DIR]     (default build-release)
#
# Builds nothing: BUILD_DIR must be an optimised build configured with -DQB_BUILD_BENCH=ON. The
# web benchmarks run from its web build (BUILD_DIR/web-dist, see bench/web/run.sh); the window
# benchmark needs the build's service host on loopback (see bench/window/run.sh).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(cd "${1:-$root/build-release}" 2>/dev/null && pwd) || {
  echo "run-all: no build folder ${1:-$root/build-release}" >&2
  exit 2
}
cache="$build/CMakeCache.txt"
if ! grep -qx 'QB_BUILD_BENCH:BOOL=ON' "$cache" 2>/dev/null; then
  echo "run-all: $build is not configured with -DQB_BUILD_BENCH=ON" >&2
  exit 2
fi
if ! grep -qE '^CMAKE_BUILD_TYPE:STRING=(Release|RelWithDebInfo)$' "$cache"; then
  echo "run-all: $build is not an optimised build" >&2
  exit 2
fi

# Each benchmark: its folder, whether it runs from BUILD_DIR, and the figures it reports.
benchmarks=(
  "bridge|build|RATIO bridge-body;RATIO bridge-body-1m;RATIO command-round-trip"
  "commit_save|build|RATIO commit-save;PEAK commit-save"
  "startup|build|RATIO sign-in-drawn"
  "web|web|RATIO school-screens-large;RATIO list-filter-large-chromium"
  "window|build|RATIO tab-overview;RATIO tab-teaching;RATIO tab-agents;RATIO tab-devices;RATIO tab-organisation;RATIO tab-teachers;RATIO tab-students;RATIO tab-governance;RATIO students-300;RATIO students-30k;RATIO list-filter-large;PEAK tab-switch-memory"
)

# Any other benchmark folder with a runner runs too, from BUILD_DIR, after the ones above.
for runner in "$root"/bench/*/run.sh; do
  folder=$(basename "$(dirname "$runner")")
  known=" bridge commit_save startup web window "
  if [[ $known != *" $folder "* ]]; then
    benchmarks+=("$folder|build|")
  fi
done

log=$(mktemp)
trap 'rm -f "$log" "$log.stripped"' EXIT
figures=()
for entry in "${benchmarks[@]}"; do
  IFS='|' read -r folder source expected <<<"$entry"
  runner="$root/bench/$folder/run.sh"
  : >"$log"
  if [[ -x $runner ]]; then
    echo "== bench/$folder"
    if [[ $source == build ]]; then
      "$runner" "$build" 2>&1 | tee "$log"
    else
      "$runner" "$build/web-dist" 2>&1 | tee "$log"
    fi
    status=${PIPESTATUS[0]}
    if ((status != 0)); then
      echo "run-all: bench/$folder failed ($status)" >&2
    fi
  else
    echo "== bench/$folder: no runner"
  fi
  if [[ -z $expected ]]; then
    mapfile -t found < <(grep -E '^(RATIO|PEAK|SIZE) ' "$log")
    figures+=("${found[@]}")
    continue
  fi
  IFS=';' read -ra wanted <<<"$expected"
  for figure in "${wanted[@]}"; do
    line=$(grep -E "^$figure( |$)" "$log" | tail -n 1)
    figures+=("${line:-$figure n/a}")
  done
done

# The shipped program as it would be installed: a stripped copy, so the build keeps its symbols.
program="$build/app/quillbrook-school"
stripped="$log.stripped"
if [[ -x $program ]] && strip -o "$stripped" "$program"; then
  figures+=("SIZE program $(stat -c %s "$stripped")")
else
  figures+=("SIZE program n/a")
fi
rm -f "$stripped"

echo
printf '%s\n' "${figures[@]}"

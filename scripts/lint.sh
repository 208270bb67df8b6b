#!/usr/bin/env bash
# clang-tidy over our C++ sources, using a build folder's compile commands.
#   lint.sh [build folder]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
mapfile -t sources < <(git ls-files -- '*.cpp' ':!web/**')
log=$(mktemp)
# clang 14 does not detect the coroutine support that g++ builds Asio with; say it is there.
run-clang-tidy -quiet -p "$build" -j "$(nproc)" \
  -extra-arg=-DASIO_HAS_CO_AWAIT=1 -extra-arg=-DASIO_HAS_STD_COROUTINE=1 "${sources[@]}" >"$log" 2>&1
# Its exit status differs across versions: decide on what it reported.
if grep -qE ': (error|warning): ' "$log"; then
  grep -E -A3 ': (error|warning): ' "$log"
  rm -f "$log"
  exit 1
fi
rm -f "$log"
echo "clang-tidy: clean"

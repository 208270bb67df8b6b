#!/usr/bin/env bash
# Fuzzes the bounded JSON reader with libFuzzer (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) for a number of seconds, starting from the seed texts here.
#   tests/export/fuzz/run.sh [seconds] [work folder]      (defaults: 60, build-fuzz)
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
seconds=${1:-60}
work=${2:-$root/build-fuzz}
mkdir -p "$work/corpus"
cp "$root"/tests/export/fuzz/seeds/* "$work/corpus/"
binary="$work/bounded_json_fuzz"
sources=("$root/tests/export/fuzz/bounded_json_fuzz.cpp" "$root/core/common/bounded_json.cpp"
         "$root/base/strict_json.cpp" "$root/base/fatal.cpp")
if [ ! -x "$binary" ] || [ -n "$(find "${sources[@]}" "$root/core/common/bounded_json.hpp" \
    "$root/base/strict_json.hpp" -newer "$binary")" ]; then
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$root" "${sources[@]}" -o "$binary"
fi
# Values past the bounds are refused quickly; a longer text than the reader's limit says nothing.
"$binary" -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$work/corpus"

#!/usr/bin/env bash
# Sign-in benchmark: the program's sign-in screen drawn in the real window under Xvfb, against
# the floor (startup_floor), interleaved, inside a private D-Bus session with a Secret Service as
# on a desktop. Ends with the line "RATIO sign-in-drawn <median> min=<x> max=<y> runs=<n>".
#
#   bench/startup/run.sh [BUILD_DIR] [PAIRS]
#
# BUILD_DIR (default build-release) is configured with -DQB_BUILD_BENCH=ON and the web build.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-build-release}"
pairs="${2:-9}"
[[ "$build" = /* ]] || build="$root/$build"
for binary in tests/host/quillbrook-school-testhost bench/startup/startup_floor; do
  if [ ! -x "$build/$binary" ]; then
    echo "missing $build/$binary: configure with -DQB_BUILD_BENCH=ON and the web build, then build" >&2
    exit 1
  fi
done
exec "$root/scripts/with-keyring.sh" python3 "$root/bench/startup/bench_sign_in.py" "$build" "$pairs"

#!/usr/bin/env bash
# Window benchmark: the school screens in the program's own window against the fake service at a
# large school's size, against a bare WebKitGTK floor (bench_window.py), inside a private D-Bus
# session with a Secret Service as on a desktop.
#
#   bench/window/run.sh [BUILD_DIR] [PAIRS] [MEMORY_PAIRS]     (default build-release, 7, 3)
#
# Builds nothing. BUILD_DIR is an optimised build with -DQB_BUILD_BENCH=ON whose service host is a
# loopback port with a test certificate authority made by make-test-ca.sh beside it:
#   bash tests/fake-service/make-test-ca.sh build-release/tls localhost 127.0.0.1
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_BENCH=ON \
#     -DQB_SERVICE_HOST=localhost:18743 -DQB_TEST_CA_FILE="$PWD/build-release/tls/ca.crt"
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-build-release}"
[[ "$build" = /* ]] || build="$root/$build"
for binary in tests/host/quillbrook-school-testhost bench/window/window_floor bench/window/floor-dist/index.html; do
  if [ ! -e "$build/$binary" ]; then
    echo "missing $build/$binary: configure with -DQB_BUILD_BENCH=ON and the web build, then build" >&2
    exit 1
  fi
done
host=$(sed -n 's/^QB_SERVICE_HOST:STRING=//p' "$build/CMakeCache.txt")
ca=$(sed -n 's/^QB_TEST_CA_FILE:FILEPATH=//p' "$build/CMakeCache.txt")
if [[ ! $host =~ ^(localhost|127\.0\.0\.1):[0-9]+$ ]] || [ ! -f "${ca%/*}/server.key" ]; then
  echo "$build talks to $host: configure it for a loopback service (see the head of $0)" >&2
  exit 1
fi
exec "$root/scripts/with-keyring.sh" python3 "$root/bench/window/bench_window.py" "$build" "${2:-7}" "${3:-3}"

#!/usr/bin/env bash
# The main thread's answers while a large call arrives, from an optimised build that has the
# program's test build (tests/host), in a private D-Bus session and keyring as the window tests.
#   bench/main_thread/run.sh [BUILD_DIR] [runs]     (default build-release, 7 runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-$root/build-release}
exec "$root/scripts/with-keyring.sh" python3 "$root/bench/main_thread/bench_main_thread.py" \
  "$build/tests/host/quillbrook-school-testhost" "${2:-7}"

#!/usr/bin/env bash
# The bridge benchmarks, bridge-body, bridge-body-1m and command-round-trip, from an optimised
# bench build.
#   bench/bridge/run.sh [BUILD_DIR] [runs]     (default build-release, 7 runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-$root/build-release}
exec python3 "$root/bench/bridge/bench_bridge.py" "$build/bench/bridge/bridge_bench_host" "${2:-7}"

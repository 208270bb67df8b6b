#!/usr/bin/env bash
# Builds the program's test build against the fake school service on loopback (its own build
# folder: the service host and the test certificate authority are compiled in), starts the
# service over HTTPS and runs the in-host tests inside a private keyring session, then the list
# tests against the service's large school.
#   tests/window/run-inhost.sh [build folder] [artefacts folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-$root/build-inhost}
artefacts=${2:-$root/build/artifacts}
port=${QB_INHOST_PORT:-18443}
tls="$build/tls"
cd "$root"

mkdir -p "$build"
if [ ! -f "$tls/ca.crt" ] || ! openssl x509 -checkend 86400 -noout -in "$tls/ca.crt" >/dev/null; then
  rm -rf "$tls"
  bash tests/fake-service/make-test-ca.sh "$tls" localhost 127.0.0.1 >/dev/null
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_SERVICE_HOST="localhost:$port" \
  -DQB_TEST_CA_FILE="$tls/ca.crt" >/dev/null
ninja -C "$build" quillbrook-school-testhost

log="$build/fake-service.log"
node tests/fake-service/server.mjs --https-port "$port" --tls-dir "$tls" >"$log" 2>&1 &
service=$!
trap 'kill "$service" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q '"https"' "$log" 2>/dev/null && break
  sleep 0.1
done
grep -q '"https"' "$log" || { echo "the fake service did not start:"; cat "$log"; exit 1; }

status=0
# Debian's Python: the accessibility cases read the accessible tree through its python3-pyatspi.
QB_INHOST_SERVICE="https://localhost:$port" QB_INHOST_CA="$tls/ca.crt" \
  scripts/with-keyring.sh /usr/bin/python3 tests/window/inhost_tests.py "$build/tests/host/quillbrook-school-testhost" \
  "$artefacts" || status=$?

# The list tests run against the large school.
kill "$service" 2>/dev/null || true
wait "$service" 2>/dev/null || true
node tests/fake-service/server.mjs --https-port "$port" --tls-dir "$tls" --data-set large >"$log" 2>&1 &
service=$!
for _ in $(seq 100); do
  grep -q '"https"' "$log" 2>/dev/null && break
  sleep 0.1
done
grep -q '"https"' "$log" || { echo "the fake service did not start:"; cat "$log"; exit 1; }
scripts/with-keyring.sh /usr/bin/python3 tests/window/list_tests.py "$build/tests/host/quillbrook-school-testhost" "$artefacts" || status=$?
exit "$status"

#!/usr/bin/env bash
# Installs what is missing, builds the program and opens its window. The demo build talks to the
# fake school service on this machine (started here, with demo data) instead of the real one.
# Without a display the window opens under Xvfb and a screenshot of it is saved.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

port=${QB_DEMO_PORT:-8443}
state="$root/build-demo/demo"
mkdir -p "$state"
bash tests/fake-service/make-test-ca.sh "$state/tls" >/dev/null
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_TESTS=OFF \
  -DQB_SERVICE_HOST="localhost:$port" -DQB_TEST_CA_FILE="$state/tls/ca.crt"
ninja -C build-demo quillbrook-school

node tests/fake-service/server.mjs --https-port "$port" --tls-dir "$state/tls" >"$state/service.log" 2>&1 &
service=$!
cleanup() { kill "$service" 2>/dev/null || true; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT

if [ -n "${DISPLAY:-}" ]; then
  build-demo/app/quillbrook-school
else
  Xvfb :77 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  mkdir -p artifacts
  DISPLAY=:77 build-demo/app/quillbrook-school &
  app=$!
  sleep 10
  DISPLAY=:77 import -window root artifacts/quillbrook-window.png
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  echo "No display: the window ran under Xvfb; its screenshot is $root/artifacts/quillbrook-window.png"
fi

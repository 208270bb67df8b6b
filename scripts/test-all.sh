#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the native tests (also under
# AddressSanitizer and UndefinedBehaviorSanitizer), the window tests under Xvfb, the web unit
# tests and the browser tests in Chromium. Ends with one summary line.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh || { echo "installing the dependencies failed"; exit 1; }

jobs=$(nproc)
passed=0
failed=0
failures=()
step() {
  local name=$1
  shift
  echo "==> $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
  fi
}

build_native() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug && ninja -C build
}
# Optimised code meets other compiler warnings; the benchmarks are built that way.
build_release() {
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BUILD_BENCH=ON -DQB_BUILD_WEB=OFF &&
    ninja -C build-release
}
build_sanitized() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON -DQB_BUILD_WEB=OFF &&
    ninja -C build-asan
}

step "format" bash scripts/check-format.sh
step "core layers" bash scripts/check-core-layers.sh
step "module cycles" bash scripts/check-module-cycles.sh
step "native build" build_native
step "clang-tidy" bash scripts/lint.sh build
step "native tests" ctest --test-dir build -j "$jobs" --output-on-failure -LE window
step "window tests" ctest --test-dir build --output-on-failure -L window
step "in-host tests" bash tests/window/run-inhost.sh
step "release build with the benchmarks" build_release
step "sanitizer build" build_sanitized
step "native tests under sanitizers" ctest --test-dir build-asan -j "$jobs" --output-on-failure -LE window
step "web typecheck" bash -c "cd web && npm run --silent typecheck"
step "web lint" bash -c "cd web && npm run --silent lint"
step "web unit tests" bash -c "cd web && npx vitest run"
step "fake service tests" bash -c "cd web && npm run --silent test:fake-service"
step "browser tests" bash -c "cd web && npx playwright test"
step "design-system checks in Chromium" bash -c "cd web && npx playwright test -c packages/design-system/playwright.config.ts"

if ((failed)); then
  printf 'failed: %s\n' "${failures[@]}"
fi
echo "suites: $passed passed, $failed failed"
((failed == 0))

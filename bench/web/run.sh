#!/usr/bin/env bash
# Web benchmarks: bundle size (raw and Brotli), first render of the sign-in screen against a
# minimal React 18 page in headless Chromium, and message formatting with and without the
# compiled-message cache.
#   bench/web/run.sh [web build folder]     (default: build/web-dist)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dist=${1:-$root/build/web-dist}
# Inside web/, so that the minimal page resolves React from the workspace's node_modules.
work=$(mktemp -d -p "$root/web" .bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "bundle sizes:"
for file in "$dist"/assets/*; do
  printf '  %-28s raw %8d B   brotli %8d B\n' "$(basename "$file")" "$(stat -c %s "$file")" \
    "$(brotli -c -q 11 "$file" | wc -c)"
done

cd "$root/web"
cp -r ../bench/web/minimal "$work/page"
npx vite build "$work/page" --outDir "$work/minimal" --logLevel error
minimal_script=$(ls "$work"/minimal/assets/*.js)
printf '  %-28s raw %8d B   brotli %8d B\n' "minimal React page" "$(stat -c %s "$minimal_script")" \
  "$(brotli -c -q 11 "$minimal_script" | wc -c)"

cp ../bench/web/first-render.mjs "$work/"
node "$work/first-render.mjs" "$dist" "$work/minimal" '[data-ui-id="core.auth.submit"]' 9
npx vitest bench --run --root . --dir ../bench/web 2>&1 | grep -E 'faster than|·' || true

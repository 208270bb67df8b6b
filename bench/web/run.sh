#!/usr/bin/env bash
# Web benchmarks: bundle size (raw and Brotli), first render of the sign-in screen against a
# minimal React 18 page in headless Chromium, message formatting with and without the
# compiled-message cache, the school client's readers, and the school screens at a large school's
# size against React 18 drawing the same rows, captured with their elements, attributes and
# buttons (school-screens.mjs, which ends the output with its RATIO lines).
#   bench/web/run.sh [web build folder] [pairs]     (default: build/web-dist, 9 pairs)
# The first two need the web build; without it they are left out and the rest still runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dist=${1:-$root/build/web-dist}
# Taken from the caller's folder: the runs below work from web/.
[[ -d $dist ]] && dist=$(cd "$dist" && pwd)
# Inside web/, so that the minimal page resolves React from the workspace's node_modules.
work=$(mktemp -d -p "$root/web" .bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

pairs=${2:-9}

cd "$root/web"
if [[ -d $dist/assets ]]; then
  echo "bundle sizes:"
  for file in "$dist"/assets/*; do
    printf '  %-28s raw %8d B   brotli %8d B\n' "$(basename "$file")" "$(stat -c %s "$file")" \
      "$(brotli -c -q 11 "$file" | wc -c)"
  done

  cp -r ../bench/web/minimal "$work/page"
  npx vite build "$work/page" --outDir "$work/minimal" --logLevel error
  minimal_script=$(ls "$work"/minimal/assets/*.js)
  printf '  %-28s raw %8d B   brotli %8d B\n' "minimal React page" "$(stat -c %s "$minimal_script")" \
    "$(brotli -c -q 11 "$minimal_script" | wc -c)"

  cp ../bench/web/first-render.mjs "$work/"
  node "$work/first-render.mjs" "$dist" "$work/minimal" '[data-ui-id="core.auth.submit"]' 9
else
  echo "no web build in $dist: bundle sizes and the sign-in first render left out"
fi
npx vitest bench --run --root . --dir ../bench/web 2>&1 | grep -E 'faster than|·' || true

cp -r ../bench/web/school-screens "$work/school-screens"
cp ../bench/web/school-screens.mjs "$work/"
node "$work/school-screens.mjs" "$root" "$work/school-screens" "$work" "$pairs"

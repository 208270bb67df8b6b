#!/usr/bin/env bash
# Builds the school web application into the given folder for the native build to embed.
#   build-web.sh <output folder> <service host>
set -euo pipefail
out=$1
host=$2
web="$(cd "$(dirname "$0")/../web" && pwd)"
cd "$web"
[ -d node_modules ] || npm ci --no-audit --no-fund
if node -e 'process.exit(require("./package.json").scripts["check:catalogs"] ? 0 : 1)'; then
  npm run --silent check:catalogs
fi
QB_SERVICE_HOST="$host" QB_WEB_OUT_DIR="$out" npx vite build apps/school --logLevel error

#!/usr/bin/env bash
# Installs every Debian and npm package the project needs. Idempotent: packages already
# present are skipped, so a second run is quick. Run as root on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."

debian_packages=(
  build-essential cmake ninja-build pkg-config git clang-format clang-tidy clang libclang-rt-14-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev
  nlohmann-json3-dev libasio-dev libcurl4-openssl-dev libssl-dev
  libbrotli-dev brotli libsecret-1-dev libxtst-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools at-spi2-core python3-pyatspi
  imagemagick x11-utils librsvg2-bin desktop-file-utils openssl ca-certificates curl
  chromium fonts-noto-cjk fonts-dejavu-core
)
# Node.js: the machine's own where present (it carries npm); Debian's otherwise.
command -v node >/dev/null 2>&1 || debian_packages+=(nodejs npm)

missing=()
for p in "${debian_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The web workspace: installed from the lock file; skipped when nothing changed.
if [ -f web/package-lock.json ]; then
  stamp=web/node_modules/.install-stamp
  if [ ! -f "$stamp" ] || [ web/package-lock.json -nt "$stamp" ]; then
    (cd web && npm ci --no-audit --no-fund)
    touch "$stamp"
  fi
fi

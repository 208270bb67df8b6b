#!/usr/bin/env bash
# The program installed into a fresh prefix: the binary, the desktop entry (valid, naming the
# icon and window class) and the icons in the places desktops look; and building the program
# alone builds every icon that its installation takes.
#   desktop_install_test.sh <build folder>
set -euo pipefail
build=$1
id=com.tovin.quillbrook.school
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
failures=0
check() {
  if ! "$@"; then
    echo "FAIL: $*"
    failures=$((failures + 1))
  fi
}

# What `ninja quillbrook-school` runs, from nothing.
program_commands=$(ninja -C "$build" -t commands quillbrook-school)
for size in 32 128 256; do
  check grep -q -- "-o [^ ]*/icons/${size}x${size}.png" <<<"$program_commands"
done
png_size() {
  python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(24)
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
print("%dx%d" % struct.unpack(">II", data[16:24]))' "$1"
}

check test -x "$prefix/bin/quillbrook-school"
entry=$prefix/share/applications/$id.desktop
check test -f "$entry"
check desktop-file-validate "$entry"
check grep -qx "Icon=$id" "$entry"
check grep -qx "StartupWMClass=$id" "$entry"
check grep -qx "Exec=quillbrook-school" "$entry"
for size in 32 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  check test -f "$icon"
  check test "$(png_size "$icon")" = "${size}x${size}"
done
check test -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg"

expected=$(printf '%s\n' bin/quillbrook-school share/applications/$id.desktop \
  share/icons/hicolor/128x128/apps/$id.png share/icons/hicolor/256x256/apps/$id.png \
  share/icons/hicolor/32x32/apps/$id.png share/icons/hicolor/scalable/apps/$id.svg | sort)
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
check test "$installed" = "$expected"

if ((failures)); then
  echo "installed: $installed"
  exit 1
fi
echo "PASS: installed in place"

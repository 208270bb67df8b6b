#!/usr/bin/env bash
# The keyring wrapper never runs its command when the keyring does not come up: here a
# gnome-keyring-daemon that ends at once stands in for one that cannot start.
set -uo pipefail
wrapper=$1
scratch="$(mktemp -d "${TMPDIR:-/tmp}/qb-wrapper-test.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/gnome-keyring-daemon"
chmod +x "$scratch/bin/gnome-keyring-daemon"

PATH="$scratch/bin:$PATH" bash "$wrapper" touch "$scratch/ran"
status=$?
if ((status == 0)); then
  echo "FAIL: the wrapper succeeded without a keyring"
  exit 1
fi
if [ -e "$scratch/ran" ]; then
  echo "FAIL: the command ran without a keyring"
  exit 1
fi
echo "PASS: no keyring, no command, status $status"

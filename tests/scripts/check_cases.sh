# Runs a repository check on small repositories of its own; sourced by the checks' tests.
#   check_case CHECK NAME STATUS LINE ENTRY...
# Each ENTRY is FILE:INCLUDE, a line `#include "INCLUDE"` added to FILE, or =FILE:TEXT, the line
# TEXT added as it is. The check must end with STATUS and print LINE among its lines.
check_scratch="$(mktemp -d "${TMPDIR:-/tmp}/qb-check-test.XXXXXX")"
trap 'rm -rf "$check_scratch"' EXIT
check_failures=0

check_case() {
  local check=$1 name=$2 want_status=$3 want_line=$4
  shift 4
  local repo="$check_scratch/$name"
  mkdir -p "$repo/scripts"
  cp "$check" "$repo/scripts/"
  local entry file text
  for entry in "$@"; do
    if [[ "$entry" == =* ]]; then
      entry=${entry#=}
      file=${entry%%:*}
      text=${entry#*:}
    else
      file=${entry%%:*}
      text="#include \"${entry#*:}\""
    fi
    mkdir -p "$repo/$(dirname "$file")"
    printf '%s\n' "$text" >>"$repo/$file"
  done
  git -C "$repo" init -q && git -C "$repo" add -A
  local output status
  output=$(bash "$repo/scripts/$(basename "$check")" 2>&1)
  status=$?
  if [ "$status" -ne "$want_status" ] || ! grep -qxF "$want_line" <<<"$output"; then
    echo "FAIL $name: status $status, output:"
    echo "$output"
    check_failures=$((check_failures + 1))
  else
    echo "PASS $name"
  fi
}

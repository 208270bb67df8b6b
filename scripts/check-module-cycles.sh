#!/usr/bin/env bash
# Fails when two modules of the host include each other's header directly. A module is a
# .hpp/.cpp pair (the path without its extension); the imports between modules must run one way.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
folders=(core webhost platform vault core-host app)
# Pairs that include each other already, each to be cut, are listed in known-module-cycles.txt
# ("first second", in byte order); a pair that no longer does must leave the list, so that it
# only shrinks.
known=()
if [ -f scripts/known-module-cycles.txt ]; then
  mapfile -t known < <(grep -vE '^(#|$)' scripts/known-module-cycles.txt)
fi
pattern=$(IFS='|'; echo "${folders[*]}")
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r -d '' file; do
  module=${file%.*}
  while IFS= read -r target; do
    if [ "$target" != "$module" ]; then
      printf '%s %s\n' "$module" "$target" >>"$edges"
    fi
  done < <(sed -nE "s#^\#include \"(($pattern)/[^\"]+)\\.hpp\".*#\\1#p" "$file")
done < <(git ls-files -z -- "${folders[@]/%//*.cpp}" "${folders[@]/%//*.hpp}")
sort -u -o "$edges" "$edges"
is_known() {
  local pair
  for pair in "${known[@]}"; do
    [ "$pair" = "$1" ] && return 0
  done
  return 1
}
status=0
found=()
while read -r from to; do
  if [[ "$from" < "$to" ]] && grep -qxF "$to $from" "$edges"; then
    found+=("$from $to")
    if ! is_known "$from $to"; then
      echo "$from and $to include each other's header"
      status=1
    fi
  fi
done <"$edges"
for pair in "${known[@]}"; do
  if ! printf '%s\n' "${found[@]}" | grep -qxF "$pair"; then
    echo "${pair/ / and } no longer include each other: take them off the list"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "module cycles: none but the known ones"
exit "$status"

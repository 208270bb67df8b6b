#!/usr/bin/env bash
# Fails when an include inside core/ runs against its folder order: core/common/ includes no
# broker folder, and a broker folder (files/, print/, lan/, export/) includes only core/common/
# and itself. A source directly in core/ has no place in that order.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
while IFS= read -r -d '' file; do
  folder=${file#core/}
  if [ "$folder" = "${folder#*/}" ]; then
    echo "$file: belongs in a folder of core/"
    status=1
    continue
  fi
  folder=${folder%%/*}
  while IFS= read -r included; do
    target=${included#core/}
    target=${target%%/*}
    if [ "$target" != "$folder" ] && [ "$target" != common ]; then
      echo "$file: includes $included"
      status=1
    fi
  done < <(sed -nE 's|^#include "(core/[^"]+)".*|\1|p' "$file")
done < <(git ls-files -z -- 'core/*.cpp' 'core/*.hpp')
[ "$status" -eq 0 ] && echo "core layers: clean"
exit "$status"

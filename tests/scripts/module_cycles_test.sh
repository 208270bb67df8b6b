#!/usr/bin/env bash
# The module-cycle check on small repositories of its own: each case is a set of files, each
# holding one include, the known pairs, and the status and the line the check must give.
#   module_cycles_test.sh CHECK_SCRIPT
set -uo pipefail
check=$1
scratch="$(mktemp -d "${TMPDIR:-/tmp}/qb-cycles-test.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
failures=0

# run_case NAME STATUS EXPECTED_LINE KNOWN FILE:INCLUDE...
run_case() {
  local name=$1 want_status=$2 want_line=$3 known=$4
  shift 4
  local repo="$scratch/$name"
  mkdir -p "$repo/scripts"
  cp "$check" "$repo/scripts/check-module-cycles.sh"
  if [ -n "$known" ]; then
    printf '%s\n' "$known" >"$repo/scripts/known-module-cycles.txt"
  fi
  local entry file included
  for entry in "$@"; do
    file=${entry%%:*}
    included=${entry#*:}
    mkdir -p "$repo/$(dirname "$file")"
    printf '#include "%s"\n' "$included" >>"$repo/$file"
  done
  git -C "$repo" init -q && git -C "$repo" add -A
  local output status
  output=$(bash "$repo/scripts/check-module-cycles.sh" 2>&1)
  status=$?
  if [ "$status" -ne "$want_status" ] || ! grep -qxF "$want_line" <<<"$output"; then
    echo "FAIL $name: status $status, output:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "PASS $name"
  fi
}

run_case source_includes_each_other 1 "webhost/application and webhost/core_plugins include each other's header" "" \
  webhost/application.cpp:webhost/core_plugins.hpp webhost/core_plugins.cpp:webhost/application.hpp
run_case headers_include_each_other 1 "core/files/a and core/files/b include each other's header" "" \
  core/files/a.hpp:core/files/b.hpp core/files/b.hpp:core/files/a.hpp
run_case across_folders 1 "app/startup and vault/vault_plugin include each other's header" "" \
  app/startup.cpp:vault/vault_plugin.hpp vault/vault_plugin.hpp:app/startup.hpp
run_case one_way 0 "module cycles: none but the known ones" "" \
  webhost/builder.cpp:webhost/core_plugins.hpp webhost/core_plugins.cpp:webhost/application.hpp \
  webhost/builder.hpp:webhost/application.hpp webhost/application.cpp:webhost/application.hpp
run_case outside_the_host 0 "module cycles: none but the known ones" "" \
  tests/a.cpp:tests/b.hpp tests/b.cpp:tests/a.hpp
run_case known_pair 0 "module cycles: none but the known ones" "platform/a platform/b" \
  platform/a.cpp:platform/b.hpp platform/b.cpp:platform/a.hpp
run_case known_pair_cut 1 "platform/a and platform/b no longer include each other: take them off the list" \
  "platform/a platform/b" platform/a.cpp:platform/b.hpp

((failures == 0)) || exit 1

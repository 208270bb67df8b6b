#!/usr/bin/env bash
# The module-cycle check on small repositories: modules that include each other, in one folder
# and across folders, fail it; imports that run one way, folders outside the host and the known
# pairs pass; a known pair that was cut fails until it leaves the list.
#   module_cycles_test.sh CHECK_SCRIPT
set -uo pipefail
source "$(dirname "$0")/check_cases.sh"
check=$1
none="module cycles: none but the known ones"
known=scripts/known-module-cycles.txt

check_case "$check" source_includes_each_other 1 \
  "webhost/application and webhost/core_plugins include each other's header" \
  webhost/application.cpp:webhost/core_plugins.hpp webhost/core_plugins.cpp:webhost/application.hpp
check_case "$check" headers_include_each_other 1 \
  "core/files/a and core/files/b include each other's header" \
  core/files/a.hpp:core/files/b.hpp core/files/b.hpp:core/files/a.hpp
check_case "$check" across_folders 1 "app/startup and vault/vault_plugin include each other's header" \
  app/startup.cpp:vault/vault_plugin.hpp vault/vault_plugin.hpp:app/startup.hpp
check_case "$check" one_way 0 "$none" \
  webhost/builder.cpp:webhost/core_plugins.hpp webhost/core_plugins.cpp:webhost/application.hpp \
  webhost/builder.hpp:webhost/application.hpp webhost/application.cpp:webhost/application.hpp
check_case "$check" outside_the_host 0 "$none" tests/a.cpp:tests/b.hpp tests/b.cpp:tests/a.hpp
check_case "$check" known_pair 0 "$none" "=$known:platform/a platform/b" \
  platform/a.cpp:platform/b.hpp platform/b.cpp:platform/a.hpp
check_case "$check" known_pair_cut 1 \
  "platform/a and platform/b no longer include each other: take them off the list" \
  "=$known:platform/a platform/b" platform/a.cpp:platform/b.hpp

((check_failures == 0))

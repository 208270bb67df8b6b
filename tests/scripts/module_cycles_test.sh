#!/usr/bin/env bash
# The module-cycle check on small repositories: modules that include each other, in one folder,
# across folders or through a third, fail it; imports that run one way and folders outside the
# host pass.
#   module_cycles_test.sh CHECK_SCRIPT
set -uo pipefail
source "$(dirname "$0")/check_cases.sh"
check=$1
none="module cycles: none"

check_case "$check" source_includes_each_other 1 \
  "these modules include each other: webhost/application webhost/core_plugins" \
  webhost/application.cpp:webhost/core_plugins.hpp webhost/core_plugins.cpp:webhost/application.hpp
check_case "$check" headers_include_each_other 1 \
  "these modules include each other: core/files/a core/files/b" \
  core/files/a.hpp:core/files/b.hpp core/files/b.hpp:core/files/a.hpp
check_case "$check" across_folders 1 "these modules include each other: app/startup vault/vault_plugin" \
  app/startup.cpp:vault/vault_plugin.hpp vault/vault_plugin.hpp:app/startup.hpp
check_case "$check" one_way 0 "$none" \
  webhost/builder.cpp:webhost/core_plugins.hpp webhost/core_plugins.cpp:webhost/application.hpp \
  webhost/builder.hpp:webhost/application.hpp webhost/application.cpp:webhost/application.hpp
check_case "$check" outside_the_host 0 "$none" tests/a.cpp:tests/b.hpp tests/b.cpp:tests/a.hpp
check_case "$check" through_a_third 1 \
  "these modules include each other: webhost/plugins/bridge webhost/plugins/engine webhost/plugins/transfer" \
  webhost/plugins/bridge.cpp:webhost/plugins/engine.hpp \
  webhost/plugins/engine.hpp:webhost/plugins/transfer.hpp \
  webhost/plugins/transfer.hpp:webhost/plugins/bridge.hpp \
  webhost/plugins/bridge.hpp:base/result.hpp

((check_failures == 0))

#!/usr/bin/env bash
# The core layer check on small repositories: core/common/ including a broker, a broker
# including another and a source directly in core/ fail it; a broker including itself and
# core/common/, and core/ including the other layers, pass.
#   core_layers_test.sh CHECK_SCRIPT
set -uo pipefail
source "$(dirname "$0")/check_cases.sh"
check=$1
clean="core layers: clean"

check_case "$check" common_includes_files 1 \
  "core/common/window_guard.cpp: includes core/files/file_texts.hpp" \
  core/common/window_guard.cpp:core/files/file_texts.hpp
check_case "$check" broker_includes_broker 1 \
  "core/export/native_export.cpp: includes core/files/file_records.hpp" \
  core/export/native_export.cpp:core/files/file_records.hpp
check_case "$check" source_outside_a_folder 1 "core/loose.cpp: belongs in a folder of core/" \
  core/loose.cpp:core/common/uuid.hpp
check_case "$check" allowed 0 "$clean" \
  core/files/native_files.cpp:core/files/file_records.hpp \
  core/files/file_records.hpp:core/common/save_kind.hpp \
  core/common/document_content.hpp:core/common/save_kind.hpp \
  core/lan/native_lan.cpp:webhost/window.hpp

((check_failures == 0))

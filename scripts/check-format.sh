#!/usr/bin/env bash
# Fails when a C++ source of ours is not formatted by the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.hpp' ':!web/**' | xargs -0 -r clang-format --dry-run --Werror

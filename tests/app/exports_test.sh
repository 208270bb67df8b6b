#!/usr/bin/env bash
# The program exports no symbol of its own: only what the dynamic loader needs for the shared
# libraries it links, that is the standard library's symbols that those libraries define too
# (the program's copies must stand for theirs), the linker's own markers and, in a sanitizer
# build, the sanitizer runtime's hooks.
#   exports_test.sh <program>
set -euo pipefail
program=$1
exported=$(nm -D --defined-only "$program" | awk '{print $3}')
count=$(grep -c . <<<"$exported" || true)
others=$(c++filt <<<"$exported" | grep -Ev \
  -e '^((typeinfo( name)?|vtable|VTT|guard variable) for )?([a-z_]+ )?(std|__gnu_cxx|__cxxabiv1)::' \
  -e '^typeinfo for void(@.*)?$' -e '^(__bss_start|_edata|_end|_IO_stdin_used|__libc_single_threaded@.*)$' \
  -e '^__(asan|lsan|ubsan|sanitizer)_' \
  || true)
if [[ -n $others ]]; then
  echo "FAIL: the program exports symbols nothing loads it for:"
  head -20 <<<"$others"
  exit 1
fi
# An unoptimised build carries more of the standard library's inline functions.
if ((count > 400)); then
  echo "FAIL: the program exports $count symbols"
  exit 1
fi
echo "PASS: $count symbols exported, none of the program's own"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds one tree: scripts/build.sh [release|asan|clang|fuzz] [TARGET...]
#   release  GCC, optimised with debug information
#   asan     GCC, AddressSanitizer and UndefinedBehaviorSanitizer
#   clang    Clang, debug
#   fuzz     Clang, optimised, the sanitizers and libFuzzer: only the fuzz
#            targets of tests/fuzz and what they use (scripts/fuzz.sh)
# With targets, only those (and what they need) are built: qd_run is what a
# run of the dialer needs.
# QD_WERROR=1 (CI sets it) makes every warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
[ $# -gt 0 ] && shift
targets=()
for t in "$@"; do targets+=(--target "$t"); done
compilers=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DQD_SANITIZE=ON) ;;
  clang)
    flags=(-DCMAKE_BUILD_TYPE=Debug)
    compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  fuzz)
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQD_SANITIZE=ON -DQD_FUZZ=ON -DQD_TESTS=OFF)
    compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    [ ${#targets[@]} -eq 0 ] && targets=(--target qd_fuzzers) ;;
  *) echo "usage: $0 [release|asan|clang|fuzz] [TARGET...]" >&2; exit 2 ;;
esac
werror=OFF
[ -n "${QD_WERROR:-}" ] && werror=ON
cmake -S . -B "build/$kind" -G Ninja "${compilers[@]}" "${flags[@]}" -DQD_WERROR=$werror >/dev/null
cmake --build "build/$kind" "${targets[@]}" -- -j"${QD_JOBS:-$(nproc)}"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats the project's C++ files by .clang-format.
#   scripts/format.sh            formats them in place
#   scripts/format.sh --check    changes nothing; lists the files that are not
#                                formatted and fails when there are any
#   scripts/format.sh [--check] FILE...   only those files
# The files are the C++ sources and headers git knows of or would add
# (tracked and untracked, not ignored); build trees and generated files are
# never among them. $CLANG_FORMAT names another clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "format: $clang_format not found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

files=()
if [ $# -gt 0 ]; then
  for f in "$@"; do
    [ -f "$f" ] || { echo "format: no file $f" >&2; exit 2; }
  done
  files=("$@")
else
  while IFS= read -r f; do
    case "$f" in
      build/* | */build/* | .cache/*) continue ;;
    esac
    [ -f "$f" ] && files+=("$f")
  done < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' | sort -u)
fi
[ ${#files[@]} -eq 0 ] && exit 0

if [ $check -eq 0 ]; then
  "$clang_format" -i --style=file "${files[@]}"
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  if ! "$clang_format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
    unformatted+=("$f")
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "not formatted (run scripts/format.sh):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files formatted"

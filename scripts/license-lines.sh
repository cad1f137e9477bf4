#!/usr/bin/env bash
# Puts the licence line "SPDX-License-Identifier: GPL-3.0-or-later" at the
# top of every source file git knows of or would add: C++ sources and
# headers, shell and Python scripts, CMake files (after a "#!" line, where
# there is one).
#   scripts/license-lines.sh            adds the line where it is missing
#   scripts/license-lines.sh --check    changes nothing; lists the files
#                                       without it and fails when there are any
set -euo pipefail
cd "$(dirname "$0")/.."
readonly id="SPDX-License-Identifier: GPL-3.0-or-later"

check=0
[ "${1:-}" = "--check" ] && check=1

missing=()
while IFS= read -r f; do
  case "$f" in
    build/* | */build/* | .cache/*) continue ;;
  esac
  [ -f "$f" ] || continue
  head -n 3 "$f" | grep -qF "$id" && continue
  if [ $check -eq 1 ]; then
    missing+=("$f")
    continue
  fi
  case "$f" in
    *.cpp | *.h) comment="// $id" ;;
    *) comment="# $id" ;;
  esac
  tmp=$(mktemp)
  if head -n 1 "$f" | grep -q '^#!'; then
    { head -n 1 "$f"; echo "$comment"; tail -n +2 "$f"; } >"$tmp"
  else
    { echo "$comment"; cat "$f"; } >"$tmp"
  fi
  chmod --reference="$f" "$tmp"
  mv "$tmp" "$f"
done < <(git ls-files --cached --others --exclude-standard -- \
           '*.cpp' '*.h' '*.sh' '*.py' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt' '.ci/run' | sort -u)

if [ $check -eq 1 ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    printf 'licence line missing: %s\n' "${missing[@]}" >&2
    echo "licence lines: ${#missing[@]} files without \"$id\" (scripts/license-lines.sh adds it)" >&2
    exit 1
  fi
  echo "licence lines: every source file has one"
fi

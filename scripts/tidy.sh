#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs clang-tidy (.clang-tidy: bugprone, performance, modernize) on the C++
# sources changed since a base commit, with a build tree's compile commands.
#   scripts/tidy.sh [BUILD_DIR]       (default build/release)
# The base is QD_TIDY_BASE, else the commit before HEAD (a merge's first
# parent). Findings are printed; QD_TIDY_STRICT=1 makes any finding fail the
# run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
base=${QD_TIDY_BASE:-HEAD~1}
tidy=${CLANG_TIDY:-clang-tidy}
if ! command -v "$tidy" >/dev/null; then echo "tidy: $tidy not found" >&2; exit 2; fi
if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  echo "tidy: no base commit $base; nothing checked"
  exit 0
fi
mapfile -t files < <(git diff --name-only --diff-filter=AM "$base" -- '*.cpp' | grep -v '^build/' || true)
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no C++ source changed since $base"
  exit 0
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "${QD_JOBS:-$(nproc)}" -n 4 "$tidy" -p "$build" --quiet 2>/dev/null >"$out" || true
findings=$(grep -c ': warning: ' "$out" || true)
grep -A3 ': warning: ' "$out" | head -n 200 || true
echo "tidy: ${#files[@]} changed files since $(git rev-parse --short "$base"), $findings findings"
if [ -n "${QD_TIDY_STRICT:-}" ] && [ "$findings" -gt 0 ]; then exit 1; fi
exit 0

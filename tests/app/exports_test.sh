#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The executable publishes the engine's four call-control operations and
# none of the dialer's other code.
set -euo pipefail
exe=$1
symbols=$(nm -DC --defined-only "$exe" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }')
engine=$(grep -E '^cBasicTapi::' <<<"$symbols" | sed 's/(.*//' | sort | tr '\n' ' ')
expected="cBasicTapi::AnswerCall cBasicTapi::GetCallInfo cBasicTapi::HangupCall cBasicTapi::MakeCall "
if [ "$engine" != "$expected" ]; then
  echo "engine exports: '$engine', expected '$expected'" >&2
  exit 1
fi
# Anything else published comes from the libraries' inline code (the
# linker publishes what a shared library might need); none of it is ours.
ours=$(grep -E '(^|[ <(,])((win|ui|line|sqlclient)::|C[A-Z][A-Za-z]+::|theApp|g_pBasicTapi)' <<<"$symbols" \
  | grep -vE '^cBasicTapi::(MakeCall|AnswerCall|HangupCall|GetCallInfo)\(' || true)
if [ -n "$ours" ]; then
  echo "the dialer's own code is published:" >&2
  echo "$ours" >&2
  exit 1
fi

#!/usr/bin/env bash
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
# Anything else published must be the standard library's, never ours.
others=$(grep -vE '^(cBasicTapi::|std::|__bss_start|_edata|_end|_init|_fini)' <<<"$symbols" || true)
if [ -n "$others" ]; then
  echo "unexpected exports:" >&2
  echo "$others" >&2
  exit 1
fi

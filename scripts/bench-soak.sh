#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The soak benchmark, run by hand (not in CI): calls of every kind in a row
# through the running dialer (the release build, offscreen, the simulated
# line driven over a private session bus), on SQLite and on a throwaway
# PostgreSQL cluster. In the second mode the dialer is killed (SIGKILL) at
# random moments of a call and started again, and the PostgreSQL server is
# restarted now and then. It checks that every finished call has exactly one
# row (in the second mode: no call has two, and only calls under way at a
# kill, or ending as it came, have none), that the resident memory stays flat (what it gains after
# the first 100 calls, it gains in the first half of the run) and that the
# dialer's descriptors (database connections, files, sockets) do not grow; it prints the figures as a Markdown table. The dial
# requests come from one quillmont-peer that lives through the whole run,
# as the main application does.
#   scripts/bench-soak.sh [CALLS]      (default 10000 per backend and mode)
#   QD_SOAK_MODES=kills scripts/bench-soak.sh    (one mode only)
set -euo pipefail
cd "$(dirname "$0")/.."
calls=${1:-10000}
if [ -z "${QD_SOAK_BUS:-}" ]; then
  scripts/install-deps.sh
  scripts/build.sh release >/dev/null
  exec env QD_SOAK_BUS=1 dbus-run-session -- "$0" "$@"
fi
build=build/release
dialer=$build/app/quillmont-dialer
admin=$build/tools/quillmont-admin
peer=$build/tools/quillmont-peer
work=$(mktemp -d /tmp/qd-soak.XXXXXX)
pgdir=$(mktemp -d /tmp/qd-soak-pg.XXXXXX)
pid=""
finish() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "${PEER_PID:-}" ] && kill "$PEER_PID" 2>/dev/null
  scripts/pg-test.sh stop "$pgdir" >/dev/null 2>&1 || true
  rm -rf "$work" "$pgdir"
}
trap finish EXIT
export QD_PWHASH=min QD_CONFIG_FILE= QD_LINE_CONFIG=/nonexistent/lines.conf QT_QPA_PLATFORM=offscreen
unset QD_LINE_PROVIDER
sim=(busctl --user call org.quillmont.Dialer.LineSimulator /org/quillmont/Dialer/LineSimulator
  org.quillmont.Dialer.LineSimulator)

# The database: $1 is sqlite or postgresql.
make_database() {
  export QD_DATA_DIR="$work/$1-$2" QD_DATABASES_CONF="$work/$1-$2/databases.conf"
  mkdir -p "$QD_DATA_DIR"
  : >"$QD_DATABASES_CONF"
  if [ "$1" = sqlite ]; then
    "$admin" create demo >/dev/null && "$admin" demo-data demo >/dev/null
    printf 'demo\n' | "$admin" add-account demo demo >/dev/null
  else
    db=soak$$_$RANDOM
    pg=(--pg-host "$QD_TEST_PG_HOST" --pg-port "$QD_TEST_PG_PORT" --pg-admin "$QD_TEST_PG_USER")
    PGPASSWORD=$QD_TEST_PG_PASSWORD "$admin" "${pg[@]}" create "$db" >/dev/null
    PGPASSWORD=$QD_TEST_PG_PASSWORD "$admin" "${pg[@]}" demo-data "$db" >/dev/null
    # A role is the server's: the second database finds it made already.
    printf 'demo\n' | PGPASSWORD=$QD_TEST_PG_PASSWORD "$admin" "${pg[@]}" add-account "$db" demo >/dev/null 2>&1 || true
    printf '[demo]\nbackend=postgresql\nhost=%s\nport=%s\ndbname=%s\n' \
      "$QD_TEST_PG_HOST" "$QD_TEST_PG_PORT" "$db" >"$QD_DATABASES_CONF"
  fi
}
# The numbers of the soak's rows (the demo data has none of them), read as
# the database's owner.
rows_of_all() {
  if [ "$backend" = sqlite ]; then
    sqlite3 "$QD_DATA_DIR/demo.db" "select phnum from calllog where phnum like '61255%'"
  else
    PGPASSWORD=$QD_TEST_PG_PASSWORD psql -X -q -A -t -h "$QD_TEST_PG_HOST" -p "$QD_TEST_PG_PORT" \
      -U "$QD_TEST_PG_USER" -d "$db" -c "select phnum from calllog where phnum like '61255%'"
  fi
}
start_dialer() {
  "$dialer" /Login /Ldemo/demo/demo 2>>"$work/trace" &
  pid=$!
  for _ in $(seq 300); do
    [ "$(grep -c "Window Registration Success." "$work/trace")" -gt "$starts" ] && break
    sleep 0.05
  done
  starts=$((starts + 1))
  nextcall=1
}
# A dial request from the peer, answered before the next one.
dial() {
  echo "send --text ~~~$1~~~Soak_$2~~~ UWM_DIAL_REQUEST 0" >&"${PEER[1]}"
  local line
  while read -r -t 10 line <&"${PEER[0]}"; do
    case $line in result* | error*) return 0 ;; esac
  done
  echo "the peer did not answer" >&2
  return 1
}
# Waits until the simulator shows the call connected (the far end answers
# at once, but the states reach the dialer through its event loop).
connected() {
  for _ in $(seq 100); do
    "${sim[@]}" ListCalls | grep -qE "(^| )$1 [0-9]+ \"out\" \"connected\"" && return 0
  done
  echo "call $1 did not connect" >&2
  return 0
}
rss() { awk '/^VmRSS/ {print $2}' "/proc/$pid/status"; }
fds() { ls "/proc/$pid/fd" | wc -l; }

# One run: $1 the backend, $2 "steady" or "kills".
soak() {
  backend=$1
  local mode=$2
  make_database "$backend" "$mode"
  : >"$work/trace"
  starts=0
  start_dialer
  local expected="$work/expected" maybe="$work/maybe"
  : >"$expected"
  : >"$maybe"
  local rss100=0 rsshalf=0 fds100=0 kills=0 restarts=0 start end
  local nextkill=$((50 + RANDOM % 100)) nextrestart=$((150 + RANDOM % 100))
  start=$(date +%s%N)
  for ((i = 1; i <= calls; i++)); do
    local number
    number=$(printf '61255%05d' "$i")
    local kind=$((i % 3)) id=0
    case $kind in
      0) # placed by the dialer, answered by the far end, hung up by it
        dial "$number" "$i"
        id=$nextcall
        connected "$id" ;;
      1) # incoming, hung up by the caller before anyone answered
        id=$("${sim[@]}" Ring ss "$number" "Caller $i" | awk '{print $2}') ;;
      2) # placed, but the far end never answers: not logged
        "${sim[@]}" SetOutcome s noanswer >/dev/null
        dial "$number" "$i"
        "${sim[@]}" SetOutcome s answer >/dev/null
        id=$nextcall ;;
    esac
    nextcall=$((id + 1))
    if [ "$mode" = kills ] && [ "$i" -eq "$nextkill" ]; then
      # Killed during the call, or just after its end (racing its row).
      if ((RANDOM % 2)); then "${sim[@]}" HangUp u "$id" >/dev/null; fi
      kill -9 "$pid"
      wait "$pid" 2>/dev/null || true
      kills=$((kills + 1))
      [ "$kind" -ne 2 ] && echo "$number" >>"$maybe"
      # The call before may still be ending in the dialer (its hang-up not
      # handled yet): it is under way at the kill too.
      if [ -s "$expected" ] && [ "$(tail -n1 "$expected")" = "$(printf '61255%05d' $((i - 1)))" ]; then
        tail -n1 "$expected" >>"$maybe"
        sed -i '$d' "$expected"
      fi
      nextkill=$((i + 50 + RANDOM % 100))
      start_dialer
      continue
    fi
    [ "$kind" -ne 2 ] && "${sim[@]}" HangUp u "$id" >/dev/null
    [ "$kind" -ne 2 ] && echo "$number" >>"$expected"
    if [ "$mode" = kills ] && [ "$backend" = postgresql ] && [ "$i" -eq "$nextrestart" ]; then
      scripts/pg-test.sh restart "$pgdir" >/dev/null
      restarts=$((restarts + 1))
      nextrestart=$((i + 150 + RANDOM % 100))
    fi
    [ "$i" -eq $((calls / 2)) ] && rsshalf=$(rss)
    if [ "$i" -eq 100 ]; then
      rss100=$(rss)
      fds100=$(fds)
      [ -n "${QD_SOAK_DEBUG:-}" ] && ls -l "/proc/$pid/fd" >"/tmp/qd-soak-fds-100-$backend-$mode"
    fi
  done
  local rssend fdsend
  rssend=$(rss)
  fdsend=$(fds)
  [ -n "${QD_SOAK_DEBUG:-}" ] && ls -l "/proc/$pid/fd" >"/tmp/qd-soak-fds-end-$backend-$mode"
  end=$(date +%s%N)
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  # Rows against calls: each expected number once, each maybe at most once.
  rows_of_all | sort >"$work/rows"
  local twice missing stray lost
  twice=$(uniq -d "$work/rows" | wc -l)
  missing=$(sort "$expected" | comm -23 - <(sort -u "$work/rows") | wc -l)
  lost=$(sort "$maybe" | comm -23 - <(sort -u "$work/rows") | wc -l)
  stray=$(sort -u "$work/rows" | comm -23 - <(sort "$expected" "$maybe") | wc -l)
  local ms=$(((end - start) / 1000000))
  [ -n "${QD_SOAK_DEBUG:-}" ] && sort "$expected" | comm -23 - <(sort -u "$work/rows") | head -5 >&2 && cp "$work/trace" /tmp/qd-soak-trace
  local ok=yes
  [ "$twice" -eq 0 ] && [ "$missing" -eq 0 ] && [ "$stray" -eq 0 ] || ok=NO
  # Flat: what grows in the first half (the database's page cache fills,
  # up to its bound, as calllog grows) no longer grows in the second, by
  # more than 1 MB.
  if [ "$mode" = steady ] && [ "$calls" -ge 200 ]; then
    [ "$rssend" -gt $((rsshalf + 1024)) ] && ok=NO
    # A few descriptors come and go (a journal, a reconnect); a leak grows
    # with the calls.
    [ "$fdsend" -gt $((fds100 + 4)) ] && ok=NO
  fi
  local rssinfo
  rssinfo=$(printf '%.1f / %.1f / %.1f MB' "$(echo "$rss100 / 1024" | bc -l)" "$(echo "$rsshalf / 1024" | bc -l)" \
    "$(echo "$rssend / 1024" | bc -l)")
  local fdinfo="$fds100 -> $fdsend"
  [ "$mode" = kills ] && rssinfo="(restarted)" && fdinfo="(restarted)"
  printf '| %s | %s | %d | %d | %d | %d | %d of %d | %s | %s | %.1f | %s |\n' "$backend" "$mode" "$calls" \
    "$(wc -l <"$expected")" "$twice" "$missing" "$lost" "$(wc -l <"$maybe")" "$rssinfo" "$fdinfo" \
    "$(echo "$ms / $calls" | bc -l)" "$ok"
  [ "$mode" = kills ] && echo "|  | ($kills kills, $restarts server restarts) | | | | | | | | | |"
  return 0
}

eval "$(scripts/pg-test.sh start "$pgdir")"
coproc PEER { exec "$peer" listen; }
echo "| Backend | Mode | Calls | Rows expected | Twice | Missing | Lost at a kill | RSS at call 100 / half / last | Descriptors | ms a call | Held |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for backend in sqlite postgresql; do
  for mode in ${QD_SOAK_MODES:-steady kills}; do soak "$backend" "$mode"; done
done

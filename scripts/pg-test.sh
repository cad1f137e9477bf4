#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A throwaway PostgreSQL cluster for the tests, on a Unix socket in DIR only
# (no TCP port, the machine's own clusters untouched), with password (scram)
# log-ins so that a wrong password really fails.
#   scripts/pg-test.sh start DIR   prints the export lines for the tests
#   scripts/pg-test.sh stop DIR
#   scripts/pg-test.sh restart DIR   (tests of a server that goes away)
# Only the export lines go to standard output; progress goes to DIR/log.
set -euo pipefail

usage() { echo "usage: $0 start|stop|restart DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
dir=$(cd "$2" && pwd)

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "pg-test: no PostgreSQL server binaries under /usr/lib/postgresql/*/bin" >&2
  exit 1
fi

# As root the server runs as the postgres system user.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
  start)
    if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
    chmod 0700 "$dir"
    user=qdtest
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    port=$((20000 + RANDOM % 20000))
    pwfile="$dir/pwfile"
    printf '%s\n' "$password" > "$pwfile"
    if [ "$(id -u)" -eq 0 ]; then chown postgres "$pwfile"; fi
    chmod 0600 "$pwfile"
    as_server "$bindir/initdb" -D "$dir/data" -U "$user" --pwfile="$pwfile" \
      --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >>"$dir/log" 2>&1
    rm -f "$pwfile"
    as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $dir -p $port -c fsync=off -c max_connections=200" start >>"$dir/log" 2>&1
    PGPASSWORD=$password "$bindir/psql" -X -q -h "$dir" -p "$port" -U "$user" -d postgres \
      -c "create database qdtest" >>"$dir/log" 2>&1
    # The tests run as the invoking user; the socket must be reachable.
    echo "export QD_TEST_PG_HOST='$dir'"
    echo "export QD_TEST_PG_PORT='$port'"
    echo "export QD_TEST_PG_USER='$user'"
    echo "export QD_TEST_PG_PASSWORD='$password'"
    echo "export QD_TEST_PG_DBNAME='qdtest'"
    ;;
  restart)
    # Same options as at start (pg_ctl keeps them); every connection is cut.
    as_server "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 60 restart >>"$dir/log" 2>&1
    ;;
  stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
      as_server "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >>"$dir/log" 2>&1 || true
    fi
    ;;
  *) usage ;;
esac

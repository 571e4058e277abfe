#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests and benchmarks.
#
#   pg-test-server.sh start STATE [--durable]   new cluster in a fresh temporary folder, started
#   pg-test-server.sh stop STATE                stops it and removes the folder
#
# The server listens only on a Unix socket inside its folder, so runs never meet on a port. STATE is
# a small file of key=value lines telling the tests where it is (see tests/support/pg_server.h).
# initdb and postgres refuse to run as root, so as root the server runs as the "postgres" user of
# the Debian package (or "nobody"). Without --durable it skips fsync, which a test has no use for.
set -euo pipefail

action=${1:-}
state=${2:-}
[ -n "$action" ] && [ -n "$state" ] || {
  echo "usage: $0 start|stop STATE [--durable]" >&2
  exit 2
}

bindir=""
if command -v pg_config >/dev/null && [ -x "$(pg_config --bindir)/initdb" ]; then
  bindir=$(pg_config --bindir)
else
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [ -x "$d/initdb" ] && bindir=$d && break
  done
fi
[ -n "$bindir" ] || {
  echo "pg-test-server: PostgreSQL server binaries not found (Debian package postgresql)" >&2
  exit 1
}

owner=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  owner=nobody
  id postgres >/dev/null 2>&1 && owner=postgres
fi

as_owner() {
  if [ "$owner" = "$(id -un)" ]; then
    "$@"
  else
    runuser -u "$owner" -- "$@"
  fi
}

value() { sed -n "s/^$1=//p" "$state" 2>/dev/null | head -n 1; }

stop_server() {
  [ -f "$state" ] || return 0
  local dir
  dir=$(value dir)
  if [ -n "$dir" ] && [ -d "$dir" ]; then
    [ -f "$dir/data/postmaster.pid" ] && as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
  fi
  rm -f "$state"
}

case "$action" in
stop)
  stop_server
  ;;
start)
  # A server left behind by a killed run goes first.
  stop_server
  mkdir -p "$(dirname "$state")"
  dir=$(mktemp -d /tmp/velor-pg.XXXXXX)
  [ "$owner" = "$(id -un)" ] || chown "$owner" "$dir"
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  as_owner "$bindir/initdb" -D "$dir/data" -U postgres -E UTF8 --no-locale --no-sync \
    --auth-local=trust --auth-host=reject >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
  }
  # The superuser may come in over the socket without a password (it sets up each test's
  # database); every other role must give its password, as a workstation would.
  cat >"$dir/pg_hba.conf" <<'EOF'
local all postgres trust
local all all scram-sha-256
EOF
  chmod 644 "$dir/pg_hba.conf"
  durability=(-c fsync=off -c synchronous_commit=off -c full_page_writes=off)
  [ "${3:-}" = "--durable" ] && durability=()
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start -o \
    "-c listen_addresses='' -c unix_socket_directories='$dir' -c port=5432 -c hba_file='$dir/pg_hba.conf' -c max_connections=200 ${durability[*]}" \
    >/dev/null || {
    cat "$dir/server.log" >&2
    exit 1
  }
  # The role the program connects as: an ordinary role with a password, kept in a password file
  # as a clinic would keep it.
  "$bindir/psql" -X -q -h "$dir" -U postgres -d postgres -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE velor LOGIN CREATEDB PASSWORD '$password'" >/dev/null
  printf '%s:5432:*:velor:%s\n' "$dir" "$password" >"$dir/pgpass"
  chmod 600 "$dir/pgpass"
  {
    echo "dir=$dir"
    echo "host=$dir"
    echo "port=5432"
    echo "admin=postgres"
    echo "user=velor"
    echo "passfile=$dir/pgpass"
    echo "bindir=$bindir"
  } >"$state"
  ;;
*)
  echo "usage: $0 start|stop STATE [--durable]" >&2
  exit 2
  ;;
esac

#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests, listening on 127.0.0.1 only.
#
#   pg-test-server.sh start DIR [PORT [WATCH_PID]]   initdb into DIR/data (when missing) and start;
#                                                    prints the port on stdout
#   pg-test-server.sh stop DIR                       stop it (the data stays in DIR)
#
# The superuser is "postgres" without a password; the role "mvpw" (when a test
# creates it) must give its password, so tests can check the password prompt.
# With WATCH_PID the server stops by itself once that process has ended, so a
# crashed test leaves no server behind. Exit code 3: the PostgreSQL programs are
# not installed.
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR [PORT [WATCH_PID]]" >&2
  exit 2
fi

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  [ -x "$d/pg_ctl" ] && bindir=$d
done
if [ -z "$bindir" ] && command -v pg_ctl >/dev/null 2>&1; then
  bindir=$(dirname "$(command -v pg_ctl)")
fi
if [ -z "$bindir" ]; then
  echo "pg-test-server: PostgreSQL programs not found" >&2
  exit 3
fi

# PostgreSQL refuses to run as root: run its programs as the postgres user then.
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

free_port() {
  local p
  for _ in $(seq 1 50); do
    p=$(( 20000 + RANDOM % 40000 ))
    if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then
      echo "$p"
      return 0
    fi
  done
  return 1
}

case "$cmd" in
start)
  port=${3:-}
  watch=${4:-}
  [ -n "$port" ] || port=$(free_port)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    as_pg "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1
    cat >"$dir/data/pg_hba.conf" <<'EOF'
local all all                  trust
host  all mvpw 127.0.0.1/32    scram-sha-256
host  all all  127.0.0.1/32    trust
EOF
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir/data/pg_hba.conf"
  fi
  if ! as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    start >/dev/null; then
    # The server's own account of why it did not start: the folder goes with the test.
    tail -n 20 "$dir/server.log" >&2 || true
    exit 1
  fi
  if [ -n "$watch" ]; then
    setsid bash -c "while kill -0 $watch 2>/dev/null; do sleep 2; done; \
      if [ -f '$dir/data/postmaster.pid' ]; then $(declare -f as_pg); as_pg '$bindir/pg_ctl' -D '$dir/data' -m immediate stop; fi" \
      </dev/null >/dev/null 2>&1 &
  fi
  echo "$port"
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_pg "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
  fi
  ;;
*)
  echo "usage: $0 start|stop DIR [PORT [WATCH_PID]]" >&2
  exit 2
  ;;
esac

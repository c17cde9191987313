# Sourced by scripts/test.sh: starts a private PostgreSQL cluster in a temporary folder on a
# free port for the service store's tests, exports its address as ARENA_TEST_POSTGRES, and stops
# it (and removes the folder) when the calling script exits. The server refuses to run as root,
# so under root the cluster belongs to the `postgres` system user.

arena_pg_bin=/usr/lib/postgresql/15/bin
if [ ! -x "$arena_pg_bin/initdb" ]; then
  echo "test: $arena_pg_bin/initdb not found; scripts/setup.sh installs postgresql" >&2
  exit 1
fi
arena_pg_dir=$(mktemp -d /tmp/arena-pg-XXXXXX)
arena_pg_run=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$arena_pg_dir"
  arena_pg_run=(runuser -u postgres --)
fi

arena_pg_stop() {
  "${arena_pg_run[@]}" "$arena_pg_bin/pg_ctl" -D "$arena_pg_dir/data" -m immediate -w stop \
    >/dev/null 2>&1 || true
  rm -rf "$arena_pg_dir"
}
trap arena_pg_stop EXIT

"${arena_pg_run[@]}" "$arena_pg_bin/initdb" -D "$arena_pg_dir/data" -U postgres -A trust \
  --no-sync >"$arena_pg_dir/initdb.log" 2>&1 || {
  cat "$arena_pg_dir/initdb.log" >&2
  exit 1
}
# A random port, tried again when taken.
arena_pg_started=0
for _ in 1 2 3 4 5 6 7 8; do
  arena_pg_port=$((20000 + RANDOM % 40000))
  if "${arena_pg_run[@]}" "$arena_pg_bin/pg_ctl" -D "$arena_pg_dir/data" -l "$arena_pg_dir/server.log" \
    -o "-p $arena_pg_port -c listen_addresses=127.0.0.1 -k $arena_pg_dir -c max_connections=300" \
    -w -t 60 start >/dev/null 2>&1; then
    arena_pg_started=1
    break
  fi
done
if [ "$arena_pg_started" -ne 1 ]; then
  echo "test: the private PostgreSQL server did not start:" >&2
  cat "$arena_pg_dir/server.log" >&2
  exit 1
fi
export ARENA_TEST_POSTGRES="postgresql://postgres@127.0.0.1:$arena_pg_port/postgres"
echo "test: PostgreSQL for the service store's tests at $ARENA_TEST_POSTGRES"

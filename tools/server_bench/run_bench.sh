#!/usr/bin/env bash
# Runs quarzel-server-bench on SQLite and on a private PostgreSQL cluster started in a
# temporary folder. Usage: tools/server_bench/run_bench.sh [build dir] [extra bench options]
set -euo pipefail
build=${1:-build/release}
shift || true
bench="$build/bin/quarzel-server-bench"
[ -x "$bench" ] || { echo "build quarzel-server-bench first ($bench missing)" >&2; exit 1; }

"$bench" "$@"

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bindir" ] || { echo "PostgreSQL binaries not found under /usr/lib/postgresql" >&2; exit 1; }
root=$(mktemp -d /tmp/quarzel-pgbench-XXXXXX)
as=()
if [ "$(id -u)" -eq 0 ]; then chown postgres: "$root"; as=(runuser -u postgres --); fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cleanup() { "${as[@]}" "$bindir/pg_ctl" -D "$root/data" -m fast -w stop >/dev/null 2>&1 || true; rm -rf "$root"; }
trap cleanup EXIT
"${as[@]}" "$bindir/initdb" -D "$root/data" -A trust -U postgres -E UTF8 --locale=C >/dev/null
"${as[@]}" "$bindir/pg_ctl" -D "$root/data" -l "$root/log" -w \
  -o "-p $port -k $root -c listen_addresses=''" start >/dev/null
"$bench" --database "postgresql:///postgres?host=$root&port=$port&user=postgres" "$@"

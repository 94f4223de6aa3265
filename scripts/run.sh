#!/usr/bin/env bash
# Installs what is missing, builds, starts the local quarzel-server (unless one already
# answers) and opens the game. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

bin=build/release/bin
port="${QUARZEL_SERVER_PORT:-8787}"
if [ -x "${bin}/quarzel-server" ]; then
  if ! curl -fsS "http://127.0.0.1:${port}/health" >/dev/null 2>&1; then
    data="${XDG_DATA_HOME:-$HOME/.local/share}/quarzel-server"
    mkdir -p "${data}"
    echo "Starting quarzel-server on 127.0.0.1:${port} (data in ${data}, log in ${data}/server.log)"
    "${bin}/quarzel-server" --port "${port}" --data "${data}" >>"${data}/server.log" 2>&1 &
    server_pid=$!
    trap 'kill ${server_pid} 2>/dev/null || true' EXIT
    for _ in $(seq 1 50); do
      curl -fsS "http://127.0.0.1:${port}/health" >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
fi

"${bin}/quarzel" "$@"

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
    # The administrator credential is made on first use, readable only by its owner.
    if [ ! -f "${data}/admin-credential" ]; then
      (umask 077 && od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"${data}/admin-credential")
    fi
    echo "Starting quarzel-server on 127.0.0.1:${port} (data in ${data}, log in ${data}/server.log)"
    "${bin}/quarzel-server" --port "${port}" --data "${data}" \
      --admin-credential-file "${data}/admin-credential" >>"${data}/server.log" 2>&1 &
    server_pid=$!
    trap 'kill ${server_pid} 2>/dev/null || true' EXIT
    for _ in $(seq 1 50); do
      curl -fsS "http://127.0.0.1:${port}/health" >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
fi

# The payment platform's local stand-in, with owner-only credentials made on first use.
if [ -x "${bin}/virelle-sandbox" ]; then
  pay_data="${XDG_DATA_HOME:-$HOME/.local/share}/virelle-sandbox"
  sandbox_pid=$(VIRELLE_SANDBOX_PORT="${VIRELLE_SANDBOX_PORT:-8470}" \
    bash tools/virelle_sandbox/start_local.sh "${bin}" "${pay_data}")
  if [ -n "${sandbox_pid}" ]; then
    trap 'kill ${server_pid:-} ${sandbox_pid} 2>/dev/null || true' EXIT
  fi
  export VIRELLE_CREDENTIALS_FILE="${pay_data}/virelle-credentials.json"
  export QUARZEL_PAYMENT_HOST="${QUARZEL_PAYMENT_HOST:-http://127.0.0.1:${VIRELLE_SANDBOX_PORT:-8470}}"
fi

"${bin}/quarzel" "$@"

#!/usr/bin/env bash
# Starts a virelle-sandbox for local play, unless something already answers on its port.
# On first use it creates, owner-only in DATA_DIR: random API credentials
# (virelle-credentials.json, the file the game reads through VIRELLE_CREDENTIALS_FILE), an
# accounts file with one demo account and merchant funds, and a note of the demo login.
# Prints the sandbox's process id (empty when one was already running).
# Usage: start_local.sh BIN_DIR DATA_DIR     Port: VIRELLE_SANDBOX_PORT (default 8470).
set -euo pipefail

bin=$1
data=$2
port="${VIRELLE_SANDBOX_PORT:-8470}"
umask 077
mkdir -p "${data}"

random_text() {  # $1 bytes of randomness as lower-case hex
  od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'
}

credentials="${data}/virelle-credentials.json"
if [ ! -f "${credentials}" ]; then
  printf '{"apiKey": "%s", "apiSecret": "%s"}\n' "$(random_text 32)" "$(random_text 32)" \
    >"${credentials}"
fi

accounts="${data}/virelle-accounts.json"
if [ ! -f "${accounts}" ]; then
  password="${VIRELLE_DEMO_PASSWORD:-$(random_text 8)}"
  "${bin}/virelle-sandbox" account add demo@example.com "${password}" 100 --data "${accounts}" >/dev/null
  "${bin}/virelle-sandbox" merchant set-funds 1000 --data "${accounts}" >/dev/null
  printf 'Virelle sandbox demo account: demo@example.com, password %s, $100\n' "${password}" \
    >"${data}/virelle-demo-account.txt"
  echo "Virelle sandbox demo login written to ${data}/virelle-demo-account.txt" >&2
fi

if curl -s -o /dev/null -X POST "http://127.0.0.1:${port}/api/authentication" 2>/dev/null; then
  exit 0
fi
"${bin}/virelle-sandbox" --port "${port}" --data "${accounts}" \
  --credentials-file "${credentials}" >>"${data}/virelle-sandbox.log" 2>&1 &
echo $!

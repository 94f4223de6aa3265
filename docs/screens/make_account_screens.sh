#!/usr/bin/env bash
# Makes login.png, registration.png and profile.png: the real program against a local
# quarzel-server. The first run registers a player through the forms; the counts of a few
# played matches are then written to the record, and a second run (a new device: fresh
# settings) signs in and opens the profile.
# Usage: docs/screens/make_account_screens.sh [build-dir]   (default build/dev)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/dev}"

cmake --build "$build" -j2 --target quarzel quarzel-server

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

port=18787
export QUARZEL_ADMIN_CREDENTIAL="screens-admin-credential-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"
mkdir -p "$work/server" "$work/run1" "$work/run2"
"$build/bin/quarzel-server" --port "$port" --data "$work/server" --quiet &
server_pid=$!
for _ in $(seq 50); do
  curl -sf "http://127.0.0.1:$port/health" >/dev/null && break
  sleep 0.1
done
printf '{"cloud": {"serverUrl": "http://127.0.0.1:%s"}}\n' "$port" >"$work/deployment.json"

email="ann.marie@example.org"
password="dominoes-rule"
cat >"$work/register.script" <<SCRIPT
waitfor Canvas/MainScreen 8
wait 4
press Canvas/MainScreen/LoginButton
wait 1
type Canvas/LoginAndRegistrationScreen/Panel/LoginPanel/EmailInput $email
type Canvas/LoginAndRegistrationScreen/Panel/LoginPanel/PasswordInput $password
wait 0.5
screenshot $here/login.png
press Canvas/LoginAndRegistrationScreen/Panel/LoginPanel/DisplayRegistrationPanelButton
wait 0.5
type Canvas/LoginAndRegistrationScreen/Panel/RegistrationPanel/UsernameInput Ann Marie
type Canvas/LoginAndRegistrationScreen/Panel/RegistrationPanel/EmailInput $email
type Canvas/LoginAndRegistrationScreen/Panel/RegistrationPanel/PasswordInput $password
type Canvas/LoginAndRegistrationScreen/Panel/RegistrationPanel/ConfirmPasswordInput $password
wait 0.5
screenshot $here/registration.png
press Canvas/LoginAndRegistrationScreen/Panel/RegistrationPanel/SignupButton
waitfor Canvas/MainScreen/ProfileButton 30
wait 2
SCRIPT
QUARZEL_DATA_DIR="$work/run1" "$build/bin/quarzel" --headless --deployment "$work/deployment.json" \
  --script "$work/register.script"

# The counts of eight matches, three of them won, as the match screens would have written.
uid="$(curl -sf -H "Authorization: Bearer $QUARZEL_ADMIN_CREDENTIAL" \
  "http://127.0.0.1:$port/db/users" | sed -n 's/^{"\([^"]*\)".*/\1/p')"
[ -n "$uid" ] || { echo "no registered player found" >&2; exit 1; }
for kv in totalGamesPlayed:8 wins:3; do
  curl -sf -X PUT -H "Authorization: Bearer $QUARZEL_ADMIN_CREDENTIAL" \
    -H 'Content-Type: application/json' --data "${kv#*:}" \
    "http://127.0.0.1:$port/db/users/$uid/${kv%%:*}" >/dev/null
done

cat >"$work/profile.script" <<SCRIPT
waitfor Canvas/MainScreen 8
wait 4
press Canvas/MainScreen/LoginButton
wait 1
type Canvas/LoginAndRegistrationScreen/Panel/LoginPanel/EmailInput $email
type Canvas/LoginAndRegistrationScreen/Panel/LoginPanel/PasswordInput $password
press Canvas/LoginAndRegistrationScreen/Panel/LoginPanel/LoginButton
waitfor Canvas/MainScreen/ProfileButton 30
wait 3
press Canvas/MainScreen/ProfileButton
wait 1.5
expect Canvas/ProfileScreen/Panel/Figures/WinPercentage/Value text 38%
screenshot $here/profile.png
SCRIPT
QUARZEL_DATA_DIR="$work/run2" "$build/bin/quarzel" --headless --deployment "$work/deployment.json" \
  --script "$work/profile.script"
echo "account screens written to $here"

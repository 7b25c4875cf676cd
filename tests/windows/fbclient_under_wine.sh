#!/usr/bin/env bash
# The Firebird client for Wine, call by call (CTest's windows/fbclient): a
# Windows program (client_calls.exe) makes the client calls of the console
# and of Qt's QIBASE driver through fbclient.dll in a private prefix made here
# and removed at the end, against a fresh POS database named by its path (no
# alias: the shared alias file is left alone), and what it prints is compared.
#
#   fbclient_under_wine.sh <fbclient folder> <client_calls.exe>
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
fbclient="$(realpath "$1")"
program="$(realpath "$2")"

work="$(mktemp -d /tmp/tallyra-wine-fbclient.XXXXXX)"
# Firebird's user must reach the database's folder.
chmod 0755 "$work"
export WINEPREFIX="$work/prefix"
. "$root/scripts/wine-env.sh"
loader="$(wine_loader)" || exit 2
cleanup() {
  bash "$root/scripts/wine-prefix.sh" stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/scripts/wine-prefix.sh" start "$work/wineprefix.log" >/dev/null || exit 1
cp "$fbclient/fbclient.dll" "$WINEPREFIX/drive_c/windows/system32/fbclient.dll" || exit 1
export WINEDLLPATH="$fbclient"
bash "$root/scripts/firebird.sh" create-pos-db "$work/calls.fdb" SERVICE >/dev/null || exit 1

# The password reaches the program through its environment only.
(
  set +u
  . "$(bash "$root/scripts/firebird.sh" sysdba-password-file)"
  FB_PASSWORD="$ISC_PASSWORD" timeout --kill-after=5 60 "$loader" "$program" "LOCALHOST:$work/calls.fdb" </dev/null
) >"$work/out.crlf" 2>&1
rc=$?
tr -d '\r' <"$work/out.crlf" >"$work/out.txt"
cat "$work/out.txt"
failures=0
expect() { grep -qxF -- "$1" "$work/out.txt" || { echo "FAIL: no line: $1"; failures=$((failures + 1)); }; }
[ "$rc" -eq 0 ] || { echo "FAIL: client_calls.exe ended with $rc"; failures=$((failures + 1)); }
expect "parameters: 2"
expect "columns: 3 IDX OPTION_NM DVC_NM"
expect "statement type: 1"
expect "row: 777|한솥 김밥|NULL"
expect "row: 10001|RECEIPT_PRINT|Y"
expect "row: 10025|DIVISION|SERVICE"
expect "bad statement: error sqlcode=-204 | Dynamic SQL Error | SQL error code = -204 | Table unknown | NOWHERE | At line 1, column 18"
expect "events: error sqlcode=-901 | feature is not supported"
expect "cancel answered: 1"
expect "server version known: 1"
expect "done"
[ "$failures" -eq 0 ] || exit 1
echo "every client call crossed from Windows to the Linux client and back"

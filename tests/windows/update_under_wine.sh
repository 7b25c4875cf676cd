#!/usr/bin/env bash
# The Windows console's self-update as a store meets it, under Wine (CTest's
# windows/update): in a private prefix made here and removed at the end,
#  1. the NSIS installer runs silently; the installed console is then this
#     build's console linked with the test's release key (update-test/current:
#     same objects, same version; a test build carries no maker's key and
#     would accept no update);
#  2. the release tool publishes the next release (update-test/next: the
#     file version's last part plus one) laid out as the package lays the
#     console down, into the head-office stand-in's web root, served on port
#     3030 of a loopback address of its own;
#  3. the installed console starts, logs in, shows the update notice
#     (screenshot update-notice.png), and on "업데이트 시작" downloads, checks and
#     stages the release, starts the switch helper and ends; the helper waits
#     for it, switches and starts the installed console again;
#  4. every installed file then equals the published release's, the console
#     says it is the next version, and its window is up again (update-after.png).
# Killing the hand-over at each file operation is windows/handover_faults.
#
#   update_under_wine.sh <main build> <windows console build> <setup.exe> [screenshot folder]
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
main_build="$1"
console_build="$2"
setup="$3"
shots="${4:-$console_build/screenshots}"
started=$SECONDS

[ -n "${DISPLAY:-}" ] || { echo "no display: run under xvfb-run"; exit 2; }
display="$DISPLAY"
work="$(mktemp -d "$console_build/wine-update.XXXXXX")"
export WINEPREFIX="$work/prefix"
. "$root/scripts/wine-env.sh"
export DISPLAY="$display"
loader="$(wine_loader)" || exit 2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "== $(( SECONDS - started )) s: $*"; }

current="$console_build/update-test/current/TallyraAuth.exe"
next="$console_build/update-test/next/TallyraAuth.exe"
secret="$main_build/update-test-key/secret"
for f in "$current" "$next" "$secret" "$console_build/deploy/TallyraAuthSwitch.exe"; do
  [ -f "$f" ] || { echo "missing: $f (build the Windows console first)"; exit 2; }
done

# The consoles must trust the key the release is signed with (both are made
# by the build; a key made anew after the consoles were linked offers nothing).
for f in "$current" "$next"; do
  grep -qF "$(head -n 1 "$main_build/update-test-key/public")" "$f" ||
    { echo "$f does not trust $main_build/update-test-key/public: build again"; exit 2; }
done

ho_state="$work/headoffice"
cleanup() {
  step "stopping head office"
  TALLYRA_BUILD_DIR="$main_build" bash "$root/scripts/headoffice.sh" stop "$ho_state" >/dev/null 2>&1 || true
  step "stopping Wine"
  bash "$root/scripts/wine-prefix.sh" stop >/dev/null 2>&1 || true
  step "stopped"
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/scripts/wine-prefix.sh" start "$work/wineprefix.log" || exit 1
export LC_ALL=ko_KR.UTF-8
wine() { timeout --kill-after=5 "${WINE_TIMEOUT:-120}" "$loader" "$@" </dev/null; }

# --- 1. the package, with the test's key -------------------------------------
step "installing $(basename "$setup") silently"
wine "$setup" /S >"$work/setup.log" 2>&1 || fail "the installer ended with $?"
inst="$WINEPREFIX/drive_c/Program Files/TallyraAuth"
[ -f "$inst/TallyraAuthSwitch.exe" ] || fail "the package does not install the switch helper"
cp "$current" "$inst/TallyraAuth.exe"

# --- 2. head office and the next release ------------------------------------
address="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
computer="$(wine cmd /c echo %COMPUTERNAME% 2>/dev/null | tr -d '\r\n')"
step "head-office stand-in on $address (update server on port 3030)"
HO_ADDRESS="$address" HO_COMPUTER="$computer" HO_UPDATE_PORT=3030 TALLYRA_BUILD_DIR="$main_build" \
  bash "$root/scripts/headoffice.sh" start "$ho_state" >"$work/headoffice.out" 2>&1 ||
  { cat "$work/headoffice.out"; fail "the stand-in did not start"; exit 1; }
conf="$ho_state/headoffice.conf"
value() { sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$conf" | tail -n 1 | tr -d '\r'; }
(
  umask 077
  {
    echo "ServerConfigUrl=http://$address:$(value WebPort)/ServerConfig1.xml"
    echo "FallbackServerAddress=$address"
    echo "HeadOfficeDriver=QTALLYRAHO"
    echo "HeadOfficeUser=$(value Account)"
    echo "HeadOfficePassword=$(value Password)"
    echo "LocalDBAdminPassword=unused-here"
    echo "DefaultStorePassword=unused-here"
  } | sed 's/$/\r/' >"$inst/TallyraAuth.site"
)

release="$work/release"
mkdir -p "$release"
cp -R "$console_build/deploy/." "$release/"
cp "$next" "$release/TallyraAuth.exe"
# The package's version with its last part plus one (update-test/next's).
version="$(basename "$setup" | sed -n 's/^TallyraAuth-\([0-9.]*\)-setup\.exe$/\1/p')"
[ -n "$version" ] || { echo "cannot read the version of $setup"; exit 2; }
next_version="${version%.*}.$(( ${version##*.} + 1 ))"
step "publishing release $next_version"
"$main_build/tallyra-release" publish --key "$secret" --url "http://$address:3030/tallyra" \
  --out "$ho_state/webroot/tallyra" --tree "$release" >"$work/publish.log" 2>&1 ||
  { cat "$work/publish.log"; fail "the release tool did not publish"; exit 1; }
number="${next_version##*.}"
client="$main_build/headoffice/client/tallyra-ho-client"
"$client" --config "$conf" "INSERT INTO EDM_LOGIN_MANAGER (LOGIN_TYPE, APP_VERSION, LOGIN_ALLOW) VALUES (9, '$next_version', 'Y')" >/dev/null
"$client" --config "$conf" "INSERT INTO ESS_UPGRADE@LEDGROVEUSER (UPGRADE_IDX, UPGRADE_TYPE, UPGRADE_VERSION, UPGRADE_TITLE, UPGRADE_NOTE, UPGRADE_CREATE_DATE) VALUES ('W$number', '6', '$next_version', '자동 업데이트 확인', '새 버전으로 바뀌고 다시 시작합니다.', SYSDATE)" >/dev/null ||
  fail "no release note at head office"

# --- 3. log in, start the update -------------------------------------------
mkdir -p "$shots"
console_window() { xwininfo -root -tree 2>/dev/null | grep -Eq '"tallyraauth.exe"\)  [0-9]{3,}x[0-9]{3,}'; }
step "the installed console"
"$loader" "$inst/TallyraAuth.exe" </dev/null >"$work/console.log" 2>&1 &
console_pid=$!
shown=""
for _ in $(seq 90); do
  sleep 1
  if console_window; then shown=1; sleep 4; break; fi
done
[ -n "$shown" ] || { import -window root "$shots/update-login.png" 2>/dev/null; fail "no console window within 90 s"; exit 1; }
xdotool type --delay 60 SEOUL01; xdotool key Tab; xdotool type --delay 60 demo1234; xdotool key Return

# The notice comes after the login, possibly behind the message that the
# local database cannot be read (no Firebird client here): each window is
# answered with Return (the notice's default button is "업데이트 시작") until
# the release starts to arrive.
updating=""
for i in $(seq 40); do
  sleep 3
  if [ -d "$inst/TallyraAuth.update" ]; then
    updating=1
    import -window root "$shots/update-progress.png" 2>/dev/null
    break
  fi
  import -window root "$work/screen-$i.png" 2>/dev/null
  xdotool key Return
done
# The last screen before the update began is the notice.
last="$(ls -t "$work"/screen-*.png 2>/dev/null | head -n 1)"
[ -n "$last" ] && cp "$last" "$shots/update-notice.png"
if [ -z "$updating" ]; then
  fail "the update did not start (see $shots/update-notice.png); the console's output:"
  tail -n 30 "$work/console.log"
  exit 1
fi

# --- 4. switched and started as the next release ----------------------------
step "waiting for the old console to end and the next release to start"
for _ in $(seq 120); do
  kill -0 "$console_pid" 2>/dev/null || break
  sleep 1
done
if kill -0 "$console_pid" 2>/dev/null; then
  fail "the old console did not end after the update; its output:"
  tail -n 30 "$work/console.log"
  exit 1
fi
wait "$console_pid" 2>/dev/null
restarted=""
for _ in $(seq 90); do
  if [ ! -f "$inst/TallyraAuth.update/journal.txt" ] && console_window; then restarted=1; sleep 4; break; fi
  sleep 1
done
import -window root "$shots/update-after.png" 2>/dev/null
[ -n "$restarted" ] || fail "no console window of the next release within 90 s (see $shots/update-after.png)"

differ=0
while IFS= read -r -d '' f; do
  rel="${f#"$release"/}"
  if ! cmp -s "$f" "$inst/$rel"; then
    echo "not the release's: $rel"
    differ=$((differ + 1))
  fi
done < <(find "$release" -type f -print0)
[ "$differ" -eq 0 ] || fail "$differ installed file(s) differ from release $next_version"
[ -f "$inst/TallyraAuth.update/journal.txt" ] && fail "the switch's journal is left"
[ -d "$inst/TallyraAuth.update/backup" ] && fail "the earlier release's backups are left"
installed_version="$(wine "$inst/TallyraAuth.exe" --version 2>/dev/null | tr -d '\r' | awk '{print $NF}')"
[ "$installed_version" = "$next_version" ] || fail "the installed console is $installed_version, not $next_version"

# The restarted console's login panel has the focus: closed the normal way,
# it ends, and the prefix stops at once.
xdotool key alt+F4
for _ in $(seq 20); do
  console_window || break
  sleep 0.5
done

step "done"
if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the installed Windows console updated itself to $next_version under Wine in $(( SECONDS - started )) s"

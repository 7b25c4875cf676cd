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

. "$root/tests/windows/wine_console.sh"

# --- 1. the package, with the test's key -------------------------------------
install_package
[ -f "$inst/TallyraAuthSwitch.exe" ] || fail "the package does not install the switch helper"
cp "$current" "$inst/TallyraAuth.exe"

# --- 2. head office and the next release ------------------------------------
HO_UPDATE_PORT=3030 start_headoffice
write_site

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
show_console
[ -n "$shown" ] || { import -window root "$shots/update-login.png" 2>/dev/null; fail "no console window"; exit 1; }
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

finish "the installed Windows console updated itself to $next_version under Wine in $SECONDS s"

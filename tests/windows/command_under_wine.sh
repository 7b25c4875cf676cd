#!/usr/bin/env bash
# One whole command of the Windows console under Wine, against the machine's
# real Firebird server (CTest's windows/command). In a private prefix made
# here and removed at the end, with the Firebird client for Wine in place of a
# store's Firebird installation (fbclient.dll, handing the client calls to
# Debian's Linux client; tests/windows/fbclient_bridge):
#  1. the package is installed silently; head office's stand-in runs on a
#     loopback address of its own; a fresh POS database gets the TYRA_SVR
#     alias in the server's alias file (put back as it was at the end);
#  2. the installed console's check (--check) reaches the local server, the
#     alias and the database: nothing is found wrong;
#  3. the console, driven through its window as an installer would (xdotool),
#     logs in, lists the slots waiting for installation and installs the
#     first one, confirming the store as shown;
#  4. what the command left is read back: head office's slot and history, the
#     ERP rows over the database link, the local store and POS rows, and the
#     POS application's values in the Windows registry;
#  5. a return-removal (반납) through the window erases its slot's POS key,
#     read back with reg query, and leaves head office as it was.
# Screenshots: list.png (the slot chosen), confirm.png (the store), done.png,
# return-list.png and return-done.png.
#
#   command_under_wine.sh <main build> <windows console build> <setup.exe> <fbclient folder> [screenshot folder]
#
# The alias file is shared by every test using the server: run under
# flock /tmp/tallyra-firebird.lock (CTest holds the firebird-aliases lock).
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
main_build="$1"
console_build="$2"
setup="$3"
fbclient="$4"
shots="${5:-$console_build/screenshots/command}"

for f in fbclient.dll fbclient.dll.so; do
  [ -f "$fbclient/$f" ] || { echo "no $fbclient/$f: build the target tallyra_wine_fbclient"; exit 2; }
done

fb() { bash "$root/scripts/firebird.sh" "$@"; }
aliases="$(fb root-dir)/aliases.conf"
posdb_dir=""
saved_aliases=""
extra_cleanup() {
  [ -n "${console_pid:-}" ] && kill "$console_pid" 2>/dev/null
  if [ -n "$saved_aliases" ] && [ -f "$saved_aliases" ]; then
    cat "$saved_aliases" >"$aliases" && stamp_aliases
  fi
  [ -n "$posdb_dir" ] && rm -rf "$posdb_dir"
}
# The server reads its alias file again when the file's time (whole seconds)
# changes; two writes within a second would look like one. Each write here
# gets a time of its own, far from now and from the other tests' times.
stamp_count=0
stamp_aliases() {
  stamp_count=$((stamp_count + 1))
  touch -m -d "@$((1262304000 + ($$ % 100000) * 1000 + stamp_count))" "$aliases"
}

. "$root/tests/windows/wine_console.sh"
mkdir -p "$shots"
# A Windows computer with Firebird keeps fbclient.dll in its system folder.
# Here that file is Wine's placeholder for the builtin of that name, which
# Wine finds through WINEDLLPATH.
cp "$fbclient/fbclient.dll" "$WINEPREFIX/drive_c/windows/system32/fbclient.dll" || exit 1
export WINEDLLPATH="$(realpath "$fbclient")"

# --- 1. package, head office, the POS database ------------------------------
install_package
start_headoffice
# The local administrator's password goes into the site settings only, taken
# from Debian's password file in this shell (never a command line).
set +u
. "$(fb sysdba-password-file)"
set -u
[ -n "${ISC_PASSWORD:-}" ] || { fail "no SYSDBA password readable (run as root)"; exit 1; }
store_password='st0re-Wine!'
write_site ISC_PASSWORD "$store_password"

# Firebird's user must reach the database's folder.
posdb_dir="$(mktemp -d /tmp/tallyra-wine-pos.XXXXXX)"
chmod 0755 "$posdb_dir"
posdb="$posdb_dir/TYRA_SVR.FDB"
fb create-pos-db "$posdb" SERVICE >/dev/null || { fail "could not create the POS database"; exit 1; }
cp "$aliases" "$work/aliases.saved" || exit 1
saved_aliases="$work/aliases.saved"
{ grep -viE '^[[:space:]]*TYRA_SVR[[:space:]]*=' "$saved_aliases"; echo "TYRA_SVR=$posdb"; } >"$work/aliases.new"
cat "$work/aliases.new" >"$aliases" && stamp_aliases

# --- 2. the check -------------------------------------------------------------
step "TallyraAuth.exe --check (with the Firebird client)"
# Run from a Linux folder, as everything here: Wine's current drive is then
# Z:, the Linux root, and the paths the Linux server reports (its root
# folder, the alias's file) are reached as they are.
(cd "$work" && wine "$inst/TallyraAuth.exe" --check) >"$work/check.txt" 2>&1
rc=$?
cat "$work/check.txt"
# The demo world has faults of its own at head office and in the registry
# (so 1, not 0); the local part must be found in order.
[ "$rc" -eq 0 ] || [ "$rc" -eq 1 ] || fail "--check ended with $rc (could not run)"
for item in '서버' '별칭 파일' 'TYRA_SVR 정의' '데이터베이스 파일' '데이터베이스 연결' '구분'; do
  grep -q "^  \[정상\] $item:" "$work/check.txt" || fail "the check did not find '$item' in order"
done
if grep -qF "$ISC_PASSWORD" "$work/check.txt"; then fail "the report shows the local administrator's password"; fi

# --- 3. the command through the window ---------------------------------------
world="$ho_state/world"
ho() { sqlite3 -readonly -separator ' ' "$world/headoffice.sqlite" "$1"; }
erp() { sqlite3 -readonly -separator ' ' "$world/ERP_SEOUL.sqlite" "$1"; }
waiting="$(ho "SELECT AUTHCONFIRM_IDX FROM ECM_AUTH_CONFIRM WHERE STATE=1 ORDER BY 1" | tr '\n' ' ')"
histories="$(ho "SELECT COUNT(*) FROM ECM_AUTH_HISTORY")"

# Where the console's visible window of this size ("WxH") is, as "X Y"; with
# "largest", its largest window. Within 30 s, or fails.
wait_window() {
  local w g size best area at
  for _ in $(seq 60); do
    best=0; at=""
    for w in $(xdotool search --onlyvisible --class tallyraauth.exe 2>/dev/null); do
      g="$(xdotool getwindowgeometry "$w" 2>/dev/null)"
      size="$(sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p' <<<"$g")"
      [ -n "$size" ] || continue
      area=$(( ${size%x*} * ${size#*x} ))
      if { [ "$1" = largest ] && [ "$area" -gt "$best" ]; } || [ "$1" = "$size" ]; then
        best=$area
        at="$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p' <<<"$g")"
      fi
    done
    [ -n "$at" ] && { echo "$at"; return 0; }
    sleep 0.5
  done
  return 1
}
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.5; }
# Filters the list by state (the keys that pick it in the state filter's
# list), takes the first slot listed (screenshot $1) and presses the command
# button. The places are the main window's layout, from its top left corner.
command_on_first_slot() {
  click $((mx + 385)) $((my + 35))
  xdotool key "$2" Return
  sleep 3
  click $((mx + 238)) $((my + 225))
  import -window root "$shots/$1" 2>/dev/null
  click $((mx + 744)) $((my + 537))
  sleep 2
}

step "the console: log in, list the slots waiting, install the first"
show_console
import -window root "$shots/login.png" 2>/dev/null
[ -n "$shown" ] || { fail "no console window within 90 s (see $shots/login.png)"; finish ""; }
log_in "$shots/login.png"
[ -n "$listed" ] || fail "nothing came after logging in (see $shots/after-login.png)"
import -window root "$shots/after-login.png" 2>/dev/null
main_at="$(wait_window largest)" || { fail "no main window (see $shots/after-login.png)"; finish ""; }
read -r mx my <<<"$main_at"
# The state filter (its list opens on the click): one step down from
# "선택하세요" is the first state, 설치대기 (1); the list is read again with it.
command_on_first_slot list.png Down
import -window root "$shots/question.png" 2>/dev/null
xdotool key Return
# The store, confirmed as shown: each typed field gets its shown value,
# copied through the clipboard (the names are Korean).
if dialog_at="$(wait_window 464x613)"; then
  read -r dx dy <<<"$dialog_at"
  for pair in "153 457 383 457" "153 485 383 485" "104 513 334 513" "140 513 370 513" "183 513 413 513"; do
    read -r fx fy tx ty <<<"$pair"
    click $((dx + fx)) $((dy + fy)); xdotool key ctrl+a ctrl+c
    click $((dx + tx)) $((dy + ty)); xdotool key ctrl+a ctrl+v
  done
  import -window root "$shots/confirm.png" 2>/dev/null
  click $((dx + 184)) $((dy + 576))
else
  fail "no store confirmation (see $shots/question.png)"
fi
# The command's end is told in a message, after head office took the
# slot; it is answered once it came (within 60 s).
installed_slot() {
  local idx
  for idx in $waiting; do
    if [ "$(ho "SELECT STATE || ' ' || OWNER_COMPUTER FROM ECM_AUTH_CONFIRM WHERE AUTHCONFIRM_IDX='$idx'")" = "2 $computer" ]; then
      echo "$idx"
    fi
  done
}
for _ in $(seq 60); do
  [ -n "$(installed_slot)" ] && break
  sleep 1
done
sleep 5
import -window root "$shots/done.png" 2>/dev/null
xdotool key Return
sleep 2

# --- 4. what the command left ---------------------------------------------------
step "reading back head office, ERP, the local database and the registry"
slot="$(installed_slot | tr '\n' ' ' | sed 's/ $//')"
if [ -z "$slot" ]; then
  fail "no waiting slot became installed on $computer (see $shots/done.png)"
else
  echo "installed: $slot"
  [ "${slot// /}" = "$slot" ] || fail "more than one slot installed: $slot"
  [ "$(ho "SELECT COUNT(*) FROM ECM_AUTH_HISTORY")" -eq $((histories + 1)) ] ||
    fail "head office's history did not get one row"
  read -r store pos brand <<<"$(ho "SELECT C.AUTH_STORE_IDX, C.POS_NO, S.BRAND_IDX
      FROM ECM_AUTH_CONFIRM C JOIN ECM_STORE_INFO S ON S.STORE_IDX=C.AUTH_STORE_IDX WHERE C.AUTHCONFIRM_IDX='$slot'")"
  flags() { tr -d ' \n' <<<"$1"; }
  got="$(flags "$(erp "SELECT USE_YN, SEND_YN FROM CM_STORE WHERE STORE_IDX='$store'")")/$(flags "$(erp "SELECT USE_YN, SEND_YN FROM SS_MASTER WHERE STORE_IDX='$store' AND POS_NO='$pos'")")"
  [ "$got" = "YY/YY" ] || fail "ERP rows of $store/$pos: $got, not YY/YY"
  local_sql() {
    printf "SET HEADING OFF;\n%s\n" "$1" |
      ISC_USER=SYSDBA ISC_PASSWORD="$ISC_PASSWORD" isql-fb -q "localhost:$posdb" 2>&1 | tr -d ' \n'
  }
  got="$(local_sql "SELECT USE_YN, SEND_YN FROM CM_STORE WHERE STORE_CD='$store';")/$(local_sql "SELECT USE_YN, SEND_YN, POS_NM FROM SS_MASTER WHERE STORE_CD='$store' AND POS_NO='$pos';")"
  [ "$got" = "YN/YN$computer" ] || fail "local rows of $store/$pos: $got, not YN/YN$computer"
  # The POS application's values, through Windows' own registry API.
  franchise="$(ho "SELECT FRANCHISE_IDX FROM ECM_BRAND WHERE BRAND_IDX='$brand'")"
  found=""
  for key in Default Kds Did; do
    wine reg query "HKLM\\Software\\Wow6432Node\\CompanyName\\ProgramName\\$key" >"$work/reg-$key.txt" 2>&1 || continue
    if grep -Eq "^ +BC +REG_[A-Z_]+ +$brand\s*\$" "$work/reg-$key.txt" && grep -Eq "^ +SVC +REG_[A-Z_]+ +NS01\s*\$" "$work/reg-$key.txt"; then
      found="$key"
      grep -Eq "^ +FC +REG_[A-Z_]+ +$franchise\s*\$" "$work/reg-$key.txt" || fail "registry $key: FC is not $franchise"
      for v in BN SVR SVRUR SVRPD; do grep -Eq "^ +$v +REG_" "$work/reg-$key.txt" || fail "registry $key: no $v"; done
    fi
  done
  [ -n "$found" ] || fail "no POS registry key holds brand $brand"
fi

# --- 5. a return-removal -------------------------------------------------------
# 강남점 POS 04 (A0005) was handed back (반납): the console erases its POS key
# (Did) and calls nobody. The key holds what an earlier installation left
# (a value the POS application no longer reads, a subkey) but no POS values,
# so no slot owns it and the whole key goes; the install's key stays.
step "the console: return-removal of A0005, its registry key erased"
pos_keys='HKLM\Software\Wow6432Node\CompanyName\ProgramName'
# The POS keys there, as "Default Did ..."; the query's own failure fails.
subkeys() {
  wine reg query "$pos_keys" >"$work/reg-keys.txt" 2>&1 || return 1
  sed -n 's/.*\\ProgramName\\\([A-Za-z]*\)\s*$/\1/p' "$work/reg-keys.txt" | tr '\n' ' '
}
wine reg add "$pos_keys\\Did\\Sub" /v V /d 1 /f >/dev/null 2>&1
wine reg add "$pos_keys\\Did" /v OLD /d x /f >/dev/null 2>&1
left="$(subkeys)" || fail "reg query $pos_keys: $(cat "$work/reg-keys.txt")"
[[ " $left" == *" Did "* ]] || fail "could not seed the key Did"
histories="$(ho "SELECT COUNT(*) FROM ECM_AUTH_HISTORY")"
# The state filter's last entry is 반납; A0005 comes first in it.
command_on_first_slot return-list.png End
xdotool key Return
sleep 3
import -window root "$shots/return-done.png" 2>/dev/null
xdotool key Return
sleep 1
left="$(subkeys)" || { fail "reg query $pos_keys: $(cat "$work/reg-keys.txt")"; left="Did "; }
echo "POS keys after the return-removal: $left"
[[ " $left" == *" Did "* ]] && fail "the key Did is still there (see $shots/return-done.png)"
[ -z "${found:-}" ] || [[ " $left" == *" $found "* ]] || fail "the install's key $found went too"
[ "$(ho "SELECT STATE || ' ' || OWNER_COMPUTER FROM ECM_AUTH_CONFIRM WHERE AUTHCONFIRM_IDX='A0005'")" = "9 $computer" ] ||
  fail "head office's slot A0005 changed"
[ "$(ho "SELECT COUNT(*) FROM ECM_AUTH_HISTORY")" -eq "$histories" ] || fail "head office's history changed"

finish "an install and a return-removal ran under Wine against the real Firebird server and were read back"

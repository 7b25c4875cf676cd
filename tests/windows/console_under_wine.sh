#!/usr/bin/env bash
# The Windows console as an installer meets it, under Wine (CTest's
# windows/console): in a private prefix made here and removed at the end,
#  1. the NSIS installer runs silently and puts the console into Program Files;
#  2. the head-office stand-in runs on a loopback address of its own; the
#     installed console's installation check (--check) reaches it and reports;
#  3. the installed console opens its login panel, logs in as the demo world's
#     installer and lists the records with the first one's details
#     (screenshots under Xvfb: login.png, after-login.png, list.png);
#  4. the uninstaller runs silently and leaves the site settings and the POS
#     application's registry values alone.
#
#   console_under_wine.sh <main build> <windows console build> <setup.exe> [screenshot folder]
#
# Left out, and why: no Windows Firebird client exists here (fbclient.dll), so
# the local-database items of the check cannot run and no install command can
# run under Wine; those paths are tested on Linux. The list is seen to come
# (the screen changes after the login); what it shows is for a person to look
# at in list.png.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
main_build="$1"
console_build="$2"
setup="$3"
shots="${4:-$console_build/screenshots}"

[ -n "${DISPLAY:-}" ] || { echo "no display: run under xvfb-run"; exit 2; }
display="$DISPLAY"
work="$(mktemp -d "$console_build/wine-test.XXXXXX")"
export WINEPREFIX="$work/prefix"
. "$root/scripts/wine-env.sh"
export DISPLAY="$display"
loader="$(wine_loader)" || exit 2
server="$(wine_server)" || exit 2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "== $*"; }

ho_state="$work/headoffice"
cleanup() {
  TALLYRA_BUILD_DIR="$main_build" bash "$root/scripts/headoffice.sh" stop "$ho_state" >/dev/null 2>&1 || true
  bash "$root/scripts/wine-prefix.sh" stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The display is the caller's (CTest runs this under xvfb-run); Wine's
# environment for tests drops it, so it is put back for the window.
bash "$root/scripts/wine-prefix.sh" start "$work/wineprefix.log" || exit 1
# Korean Windows: code page 949 for the ANSI functions.
export LC_ALL=ko_KR.UTF-8
wine() { timeout --kill-after=5 "${WINE_TIMEOUT:-120}" "$loader" "$@" </dev/null; }

# --- 1. silent installation -------------------------------------------------
step "installing $(basename "$setup") silently"
wine "$setup" /S >"$work/setup.log" 2>&1 || fail "the installer ended with $?"
inst="$WINEPREFIX/drive_c/Program Files/TallyraAuth"
for f in TallyraAuth.exe tallyra-release.exe Qt6Core.dll Qt6Widgets.dll platforms/qwindows.dll \
         styles/qwindowsvistastyle.dll sqldrivers/qsqltallyraho.dll sqldrivers/qsqlibase.dll \
         translations/qtbase_ko.qm libstdc++-6.dll qt.conf TallyraAuth.site.template Uninstall.exe; do
  [ -f "$inst/$f" ] || fail "not installed: $f"
done
ls "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TallyraAuth/"*.lnk >/dev/null 2>&1 ||
  ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/TallyraAuth/*.lnk >/dev/null 2>&1 ||
  fail "no Start-menu entry"

# --- 2. head office on loopback, the installation check ----------------------
address="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
computer="$(wine cmd /c echo %COMPUTERNAME% 2>/dev/null | tr -d '\r\n')"
step "head-office stand-in on $address for computer $computer"
HO_ADDRESS="$address" HO_COMPUTER="$computer" TALLYRA_BUILD_DIR="$main_build" \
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

step "TallyraAuth.exe --check"
wine "$inst/TallyraAuth.exe" --check >"$work/check.txt" 2>&1
rc=$?
cat "$work/check.txt"
# Head office answers; the local server cannot be reached without a Windows
# Firebird client, so the check reports a fault (1) and not that it could not run (2).
[ "$rc" -eq 1 ] || fail "--check ended with $rc, not 1 (a fault found: no Firebird client here)"
grep -q '본사' "$work/check.txt" || fail "the report has no head-office part"
grep -q '정상' "$work/check.txt" || fail "the report has no item found in order"
if grep -q "$(value Password)" "$work/check.txt"; then fail "the report shows the head-office password"; fi

# --- 3. the login panel --------------------------------------------------------
step "the login panel"
mkdir -p "$shots"
# Wine on Xvfb now and then never maps a first window (seen: nothing on the
# screen at all after 90 s); a second start is then tried once, and the
# console's own output is shown if that fails too.
shown=""
for attempt in 1 2; do
  "$loader" "$inst/TallyraAuth.exe" </dev/null >"$work/console.log" 2>&1 &
  console_pid=$!
  for _ in $(seq 90); do
    sleep 1
    # a window of the console's process of some size (its title is UTF-8 only)
    if xwininfo -root -tree 2>/dev/null | grep -Eq '"tallyraauth.exe"\)  [0-9]{3,}x[0-9]{3,}'; then
      shown=1; sleep 5; break
    fi
  done
  [ -n "$shown" ] && break
  echo "no console window within 90 s (start $attempt); console output:"
  tail -n 20 "$work/console.log"
  kill "$console_pid" 2>/dev/null; wait "$console_pid" 2>/dev/null
  bash "$root/scripts/wine-prefix.sh" stop >/dev/null 2>&1 || true
done
xwininfo -root -tree >"$shots/windows.txt" 2>&1
import -window root "$shots/login.png" 2>/dev/null || fail "no screenshot"
[ -n "$shown" ] || fail "no console window within 90 s (see $shots/login.png and windows.txt)"
# Log in as the demo world's installer, and see the record list come.
if [ -n "$shown" ] && command -v xdotool >/dev/null; then
  xdotool type --delay 60 SEOUL01; xdotool key Tab; xdotool type --delay 60 demo1234; xdotool key Return
  listed=""
  for _ in $(seq 40); do
    sleep 1
    import -window root "$work/now.png" 2>/dev/null || continue
    differing="$(compare -metric AE "$shots/login.png" "$work/now.png" null: 2>&1 | cut -d' ' -f1)"
    if [ "${differing%.*}" -gt 100000 ] 2>/dev/null; then listed=1; sleep 5; break; fi
  done
  # The main window tells first that the local database cannot be read (no
  # Firebird client here); once that is answered the records are listed.
  import -window root "$shots/after-login.png" 2>/dev/null
  xdotool key Return
  sleep 10
  import -window root "$shots/list.png" 2>/dev/null
  [ -n "$listed" ] || fail "no record list after logging in (see $shots/list.png)"
fi
kill "$console_pid" 2>/dev/null
wait "$console_pid" 2>/dev/null

# --- 4. silent uninstallation ------------------------------------------------
step "uninstalling silently"
# The POS application's values, as a completed command leaves them.
wine reg add 'HKLM\Software\Wow6432Node\CompanyName\ProgramName\Default' /v BC /t REG_SZ /d 101 /f >/dev/null 2>&1 ||
  fail "could not write a POS registry value"
# The uninstaller copies itself away and returns at once; it is done when it
# has deleted itself, its last file.
wine "$inst/Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller ended with $?"
for _ in $(seq 120); do
  [ -f "$inst/Uninstall.exe" ] || break
  sleep 0.5
done
[ -f "$inst/Uninstall.exe" ] && fail "the uninstaller did not finish within 60 s"
[ -f "$inst/TallyraAuth.exe" ] && fail "the uninstaller left TallyraAuth.exe"
[ -f "$inst/Qt6Core.dll" ] && fail "the uninstaller left Qt6Core.dll"
[ -f "$inst/TallyraAuth.site" ] || fail "the uninstaller removed the site settings"
wine reg query 'HKLM\Software\Wow6432Node\CompanyName\ProgramName\Default' /v BC 2>/dev/null | grep -q 101 ||
  fail "the uninstaller removed the POS application's registry value"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s); Wine logs in $work are removed with the prefix"
  exit 1
fi
echo "the Windows console installs, checks, shows its login panel and uninstalls under Wine"

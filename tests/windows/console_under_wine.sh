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
# This is a computer without a Firebird installation: the check's local items
# report the missing client (fbclient.dll) and the main window says so once.
# The local database under Wine, through a stand-in Firebird client, is
# command_under_wine.sh's. The list is seen to come (the screen changes after
# the login); what it shows is for a person to look at in list.png.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
main_build="$1"
console_build="$2"
setup="$3"
shots="${4:-$console_build/screenshots}"

. "$root/tests/windows/wine_console.sh"

# --- 1. silent installation -------------------------------------------------
install_package
for f in TallyraAuth.exe tallyra-release.exe Qt6Core.dll Qt6Widgets.dll platforms/qwindows.dll \
         styles/qwindowsvistastyle.dll sqldrivers/qsqltallyraho.dll sqldrivers/qsqlibase.dll \
         translations/qtbase_ko.qm libstdc++-6.dll qt.conf TallyraAuth.site.template Uninstall.exe; do
  [ -f "$inst/$f" ] || fail "not installed: $f"
done
ls "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TallyraAuth/"*.lnk >/dev/null 2>&1 ||
  ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/TallyraAuth/*.lnk >/dev/null 2>&1 ||
  fail "no Start-menu entry"

# --- 2. head office on loopback, the installation check ----------------------
start_headoffice
write_site

step "TallyraAuth.exe --check"
wine "$inst/TallyraAuth.exe" --check >"$work/check.txt" 2>&1
rc=$?
cat "$work/check.txt"
# Head office answers; the local server cannot be reached without a Firebird
# client, so the check reports a fault (1) and not that it could not run (2).
[ "$rc" -eq 1 ] || fail "--check ended with $rc, not 1 (a fault found: no Firebird client here)"
grep -q '본사' "$work/check.txt" || fail "the report has no head-office part"
grep -q '정상' "$work/check.txt" || fail "the report has no item found in order"
if grep -q "$(value Password)" "$work/check.txt"; then fail "the report shows the head-office password"; fi

# --- 3. the login panel --------------------------------------------------------
step "the login panel"
mkdir -p "$shots"
show_console
xwininfo -root -tree >"$shots/windows.txt" 2>&1
import -window root "$shots/login.png" 2>/dev/null || fail "no screenshot"
[ -n "$shown" ] || fail "no console window within 90 s (see $shots/login.png and windows.txt)"
# Log in as the demo world's installer, and see the record list come.
if [ -n "$shown" ] && command -v xdotool >/dev/null; then
  log_in "$shots/login.png"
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

finish "the Windows console installs, checks, shows its login panel and uninstalls under Wine"

# Sourced by the tests that run the installed Windows console under Wine
# (console_under_wine.sh, command_under_wine.sh, update_under_wine.sh): the
# private prefix, the silent installation, the head-office stand-in on a
# loopback address of its own with the site settings pointing at it, and the
# console's first window.
#
# The caller sets root, main_build, console_build, setup and shots, runs under
# xvfb-run, and may define extra_cleanup (run before the prefix goes).
# Afterwards: work (removed at the end), WINEPREFIX, loader, inst (the
# installation folder), fail/step, wine (a Wine program with a time limit);
# after start_headoffice: address, computer, ho_state, conf, value.

[ -n "${DISPLAY:-}" ] || { echo "no display: run under xvfb-run"; exit 2; }
display="$DISPLAY"
work="$(realpath "$(mktemp -d "$console_build/wine-test.XXXXXX")")"
export WINEPREFIX="$work/prefix"
. "$root/scripts/wine-env.sh"
# Wine's environment for tests drops the display; the window needs it.
export DISPLAY="$display"
loader="$(wine_loader)" || exit 2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
step() { echo "== $*"; }

ho_state="$work/headoffice"
inst="$WINEPREFIX/drive_c/Program Files/TallyraAuth"
cleanup() {
  if declare -F extra_cleanup >/dev/null; then extra_cleanup; fi
  TALLYRA_BUILD_DIR="$main_build" bash "$root/scripts/headoffice.sh" stop "$ho_state" >/dev/null 2>&1 || true
  bash "$root/scripts/wine-prefix.sh" stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/scripts/wine-prefix.sh" start "$work/wineprefix.log" || exit 1
# Korean Windows: code page 949 for the ANSI functions.
export LC_ALL=ko_KR.UTF-8
wine() { timeout --kill-after=5 "${WINE_TIMEOUT:-120}" "$loader" "$@" </dev/null; }

# The NSIS installer, silently, into Program Files.
install_package() {
  step "installing $(basename "$setup") silently"
  wine "$setup" /S >"$work/setup.log" 2>&1 || fail "the installer ended with $?"
  [ -f "$inst/TallyraAuth.exe" ] || fail "not installed: TallyraAuth.exe"
}

# The stand-in with its demo world, its slots bound to this prefix's computer.
start_headoffice() {
  address="127.$((RANDOM % 200 + 20)).$((RANDOM % 250 + 1)).$((RANDOM % 250 + 1))"
  computer="$(wine cmd /c echo %COMPUTERNAME% 2>/dev/null | tr -d '\r\n')"
  step "head-office stand-in on $address for computer $computer"
  HO_ADDRESS="$address" HO_COMPUTER="$computer" TALLYRA_BUILD_DIR="$main_build" \
    bash "$root/scripts/headoffice.sh" start "$ho_state" >"$work/headoffice.out" 2>&1 ||
    { cat "$work/headoffice.out"; fail "the stand-in did not start"; exit 1; }
  conf="$ho_state/headoffice.conf"
}
value() { sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$conf" | tail -n 1 | tr -d '\r'; }

# The site settings beside the installed console (CRLF, owner only). The
# local administrator's password is read from the environment variable named
# by $1 (never from a command line); unset, the local server is not used.
write_site() {
  (
    umask 077
    admin="unused-here"
    if [ -n "${1:-}" ]; then admin="${!1}"; fi
    {
      echo "ServerConfigUrl=http://$address:$(value WebPort)/ServerConfig1.xml"
      echo "FallbackServerAddress=$address"
      echo "HeadOfficeDriver=QTALLYRAHO"
      echo "HeadOfficeUser=$(value Account)"
      echo "HeadOfficePassword=$(value Password)"
      echo "LocalDBAdminPassword=$admin"
      echo "DefaultStorePassword=${2:-unused-here}"
    } | sed 's/$/\r/' >"$inst/TallyraAuth.site"
  )
}

# Starts the installed console and waits for its first window; console_pid is
# set, and shown is 1 when a window came. Wine on Xvfb now and then never maps
# a first window (seen: nothing on the screen at all after 90 s); a second
# start is then tried once, and the console's own output is shown if that
# fails too.
show_console() {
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
}

# Logs in as the demo world's installer and waits until the screen changes
# (the record list, or a message before it); listed is 1 when it did.
log_in() {
  local differing
  xdotool type --delay 60 SEOUL01; xdotool key Tab; xdotool type --delay 60 demo1234; xdotool key Return
  listed=""
  for _ in $(seq 40); do
    sleep 1
    import -window root "$work/now.png" 2>/dev/null || continue
    differing="$(compare -metric AE "$1" "$work/now.png" null: 2>&1 | cut -d' ' -f1)"
    if [ "${differing%.*}" -gt 100000 ] 2>/dev/null; then listed=1; sleep 5; break; fi
  done
}

# The exit status for the failures counted.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s); Wine logs in $work are removed with the prefix"
    exit 1
  fi
  echo "$1"
}

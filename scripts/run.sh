#!/usr/bin/env bash
# The run command: installs what is missing, builds, brings up the demo world
# (head-office stand-in with demo data and its web root, the local Firebird
# server with a demo POS database) and starts the console. Closing the console
# stops what this command started.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TALLYRA_BUILD_DIR:-$root/build}"
state="$root/.run"
export TALLYRA_BUILD_DIR="$build"

mkdir -p "$state"
chmod 700 "$state"
# A few plain lines say what happens; the tools' own output goes to a log and
# is shown only when a step fails.
log="$state/run.log"
: >"$log"
say() { echo "-- $*"; }
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    echo "failed: $*" >&2
    tail -n 40 "$log" >&2
    echo "(full output in $log)" >&2
    exit 1
  fi
}

say "checking the Debian packages (installs what is missing)"
quietly bash "$root/scripts/install-deps.sh"
if [ -x "$build/TallyraAuth" ] && [ -f "$state/release-key/secret" ]; then
  say "bringing the build up to date"
else
  say "building the console, the demo head office and the demo's next release (first time only; a few minutes)"
fi
# The demo's release key comes first (made once, with the release tool): the
# console is built with its public half. The next release is the same build
# with the next version stamped (target TallyraAuthNext), not a second build.
quietly bash "$root/scripts/demo-release.sh" key "$state"
quietly bash "$root/scripts/build.sh" TallyraAuth tallyra-headoffice tallyra-ho-client tallyra-release TallyraAuthNext

cleanup() {
  bash "$root/scripts/headoffice.sh" stop "$state/headoffice" >/dev/null 2>&1 || true
  bash "$root/scripts/firebird.sh" stop >/dev/null 2>&1 || true
}
trap cleanup EXIT

# The console runs from a folder of its own, which its self-update replaces.
console="$build/demo-console"
quietly bash "$root/scripts/demo-release.sh" console "$console"

# Local POS database server and the demo POS database in the console's folder.
say "starting the local database server (Firebird) with the demo POS database"
quietly bash "$root/scripts/firebird.sh" start
quietly bash "$root/scripts/firebird.sh" ensure-alias-include
mkdir -p "$console/Data"
quietly bash "$root/scripts/firebird.sh" create-pos-db "$console/Data/TYRA_SVR.FDB" SERVICE

# Head office: the stand-in binds the demo slots to this computer's name; its
# web root is also the update server on port 3030, offering a signed next release.
say "starting head office (the demo stand-in, also the update server on port 3030)"
quietly env HO_UPDATE_PORT=3030 bash "$root/scripts/headoffice.sh" start "$state/headoffice"
say "publishing the console's next release, signed, on the update server"
quietly bash "$root/scripts/demo-release.sh" publish "$state"

# The console's site settings, generated for the demo; readable by the owner only.
conf="$state/headoffice/headoffice.conf"
# key file -> the key's value, without surrounding quotes (Debian's SYSDBA.password has them)
value() {
  sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$2" | tail -n 1 | tr -d '\r' \
    | sed -e 's/^"\(.*\)"$/\1/' -e "s/^'\(.*\)'$/\1/"
}
site="$state/TallyraAuth.site"
sysdba_file="$(bash "$root/scripts/firebird.sh" sysdba-password-file)"
(
  umask 077
  {
    echo "# Demo site settings written by scripts/run.sh"
    echo "ServerConfigUrl=http://$(value Address "$conf"):$(value WebPort "$conf")/ServerConfig1.xml"
    echo "FallbackServerAddress=$(value Address "$conf")"
    echo "HeadOfficeDriver=QTALLYRAHO"
    echo "HeadOfficeUser=$(value Account "$conf")"
    echo "HeadOfficePassword=$(value Password "$conf")"
    echo "LocalDBAdminPassword=$(value ISC_PASSWORD "$sysdba_file")"
    echo "RegistryRoot=$state/registry"
    if [ -f "$state/store-password" ]; then
      echo "DefaultStorePassword=$(cat "$state/store-password")"
    else
      head -c 12 /dev/urandom | base64 | tr -d '/+=\n' | head -c 12 >"$state/store-password"
      echo "DefaultStorePassword=$(cat "$state/store-password")"
    fi
  } >"$site.tmp"
)
mv "$site.tmp" "$site"
export TALLYRA_SITE_SETTINGS="$site"

# Qt wants a private runtime folder; a session without one (a plain root shell,
# a container) gets one of the demo's own, mode 0700.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  export XDG_RUNTIME_DIR="$state/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi

say "starting the console; log in as SEOUL01 / demo1234 (others in headoffice/README.md)"
say "closing the console stops head office and the local database server again"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$console/TallyraAuth" "$@"
else
  say "no display: running the console under Xvfb (the window is not visible)"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$console/TallyraAuth" "$@"
fi

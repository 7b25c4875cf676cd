#!/usr/bin/env bash
# The head-office stand-in: its database port and its web root on loopback.
#
#   headoffice.sh start <state dir> [server options...]
#       creates what is missing in the state dir (demo world, configuration with a
#       random password, web root), starts the server in the background and waits
#       until it listens. Extra options go to the server, e.g. --failure stall.
#   headoffice.sh stop <state dir>     stops the server this state dir started
#   headoffice.sh status <state dir>   says whether it runs and where
#
# The state dir holds headoffice.conf (mode 0600; the account's password lives
# there only and, like the account, is never printed), world/ (SQLite files), webroot/, the pid file
# and the log. Settings used when the configuration is first written:
#   HO_ADDRESS (127.0.0.1)  HO_PORT (15210)  HO_WEB_PORT (15280)  HO_UPDATE_PORT (0 = none)
#   HO_SID (TYRAHO)  HO_ACCOUNT (TALLYRA)  HO_COMPUTER (this computer's name)
# An existing headoffice.conf wins over them. TALLYRA_BUILD_DIR names the build
# (default: build/ in the checkout).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TALLYRA_BUILD_DIR:-$root/build}"
server_bin="$build/headoffice/server/tallyra-headoffice"

die() { echo "headoffice.sh: $*" >&2; exit 1; }

usage() { sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }

conf_value() { # key -> value from the configuration (never used for the password)
  sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$conf" | tail -n 1 | tr -d '\r'
}

listening() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

our_pid() { # prints the pid when the server of this state dir runs
  [ -f "$pidfile" ] || return 1
  local pid
  pid="$(cat "$pidfile" 2>/dev/null || true)"
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  [ -r "/proc/$pid/cmdline" ] || return 1
  # Only the process that this script started for this very configuration.
  tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "tallyra-headoffice --config $conf" || return 1
  echo "$pid"
}

computer_name() {
  local h
  h="$(hostname 2>/dev/null || echo localhost)"
  h="${h%%.*}"
  echo "${h:0:15}"
}

write_config() {
  local password
  password="$(head -c 24 /dev/urandom | base64 | tr -d '/+=\n' | head -c 24)"
  [ ${#password} -ge 16 ] || die "could not make a random password"
  (
    umask 077
    cat >"$conf.tmp" <<CONF
# The head-office stand-in's configuration. Holds the account's password:
# keep it readable by its owner only.
Address=${HO_ADDRESS:-127.0.0.1}
Port=${HO_PORT:-15210}
Sid=${HO_SID:-TYRAHO}
Account=${HO_ACCOUNT:-TALLYRA}
Password=$password
World=$state/world
WebPort=${HO_WEB_PORT:-15280}
WebRoot=$state/webroot
UpdatePort=${HO_UPDATE_PORT:-0}
CONF
  )
  chmod 600 "$conf.tmp"
  mv "$conf.tmp" "$conf"
}

show_where() {
  local addr port web upd
  addr="$(conf_value Address)"; port="$(conf_value Port)"; web="$(conf_value WebPort)"; upd="$(conf_value UpdatePort)"
  # Neither the account nor its password is printed: both live in the configuration only.
  echo "head-office stand-in: database $addr:$port SID $(conf_value Sid)"
  if [ "${web:-0}" != 0 ]; then echo "web root: http://$addr:$web/ (ServerConfig1.xml)"; fi
  if [ "${upd:-0}" != 0 ]; then echo "same web root on port $upd"; fi
  echo "client: $build/headoffice/client/tallyra-ho-client --config $conf \"SELECT SYSDATE FROM DUAL\""
}

cmd="${1:-}"
[ $# -ge 2 ] || usage
mkdir -p "$2"
state="$(cd "$2" && pwd)"
shift 2
conf="$state/headoffice.conf"
pidfile="$state/headoffice.pid"
log="$state/headoffice.log"

case "$cmd" in
start)
  if pid="$(our_pid)"; then
    echo "already running (pid $pid)"
    show_where
    exit 0
  fi
  [ -x "$server_bin" ] || die "no server at $server_bin (build first, or set TALLYRA_BUILD_DIR)"
  if [ ! -f "$state/world/world.ini" ]; then
    rm -rf "$state/world"
    "$server_bin" --init-demo "$state/world" --computer "${HO_COMPUTER:-$(computer_name)}" >/dev/null \
      || die "could not create the demo world in $state/world"
  fi
  [ -f "$conf" ] || write_config
  chmod 600 "$conf"
  mkdir -p "$state/webroot"
  cp -R "$root/headoffice/webroot/." "$state/webroot/"

  nohup "$server_bin" --config "$conf" "$@" >"$log" 2>&1 </dev/null &
  echo $! >"$pidfile"
  addr="$(conf_value Address)"; port="$(conf_value Port)"
  for _ in $(seq 1 100); do
    if ! our_pid >/dev/null; then
      echo "headoffice.sh: the server stopped at start; its log:" >&2
      cat "$log" >&2
      rm -f "$pidfile"
      exit 1
    fi
    if listening "$addr" "$port" || grep -q '^head-office stand-in:' "$log"; then
      show_where
      exit 0
    fi
    sleep 0.1
  done
  die "the server did not start listening within 10 s (see $log)"
  ;;
stop)
  if pid="$(our_pid)"; then
    kill -TERM "$pid"
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
    echo "stopped (pid $pid)"
  else
    echo "not running"
  fi
  rm -f "$pidfile"
  ;;
status)
  if pid="$(our_pid)"; then
    echo "running (pid $pid)"
    show_where
  else
    echo "not running"
    exit 3
  fi
  ;;
*)
  usage
  ;;
esac

#!/usr/bin/env bash
# The local Firebird 3 server of the console's demo and tests (Debian's package).
#
#   firebird.sh start                   start the server unless it runs; remember that we did
#   firebird.sh stop                    stop the server only if `start` started it
#   firebird.sh status                  say whether it runs and answers on 127.0.0.1:3050
#   firebird.sh ensure-alias-include    let the server resolve aliases from aliases.conf in
#                                       its root directory (the file the console writes)
#   firebird.sh create-pos-db [--replace] <file> [division]
#                                       create a POS database (division defaults to SERVICE)
#   firebird.sh sysdba-password-file    print the PATH of the file holding the SYSDBA password
#   firebird.sh root-dir                print the server's root directory
#
# Nothing is installed here (scripts/install-deps.sh does that) and no password is ever
# printed: tools that need it read it from the environment of a subshell.
set -euo pipefail

FB_VER=3.0
FB_ETC=/etc/firebird/$FB_VER
DATABASES_CONF=$FB_ETC/databases.conf
PASSWORD_FILE=$FB_ETC/SYSDBA.password
INIT_SCRIPT=/etc/init.d/firebird$FB_VER
FB_USER=firebird
FB_PORT=3050
STATE_DIR=${TALLYRA_STATE_DIR:-/run/tallyra}
STATE_FILE=$STATE_DIR/firebird.started

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

die() { echo "firebird.sh: $*" >&2; exit 1; }

listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$FB_PORT") 2>/dev/null
}

running() {
  pidof /usr/sbin/fbguard >/dev/null 2>&1 || pidof /usr/sbin/firebird >/dev/null 2>&1
}

wait_listening() {
  local i
  for i in $(seq 1 100); do
    if listening; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Runs "$@" with ISC_USER / ISC_PASSWORD taken from Debian's password file, in a
# subshell, so the password never reaches a command line or the output.
with_sysdba() {
  [ -r "$PASSWORD_FILE" ] || die "cannot read $PASSWORD_FILE (run as root)"
  (
    set +u
    # shellcheck disable=SC1090
    . "$PASSWORD_FILE"
    [ -n "${ISC_PASSWORD:-}" ] || die "no ISC_PASSWORD in $PASSWORD_FILE"
    export ISC_USER=${ISC_USER:-SYSDBA} ISC_PASSWORD
    "$@"
  )
}

cmd_start() {
  [ -x "$INIT_SCRIPT" ] || die "$INIT_SCRIPT missing: run scripts/install-deps.sh first"
  if running; then
    echo "firebird: already running"
  else
    $SUDO "$INIT_SCRIPT" start >/dev/null
    $SUDO mkdir -p "$STATE_DIR"
    $SUDO touch "$STATE_FILE"
    echo "firebird: started"
  fi
  wait_listening || die "the server does not answer on 127.0.0.1:$FB_PORT"
}

cmd_stop() {
  if [ ! -e "$STATE_FILE" ]; then
    echo "firebird: not started by these scripts, left as it is"
    return 0
  fi
  $SUDO "$INIT_SCRIPT" stop >/dev/null || true
  $SUDO rm -f "$STATE_FILE"
  echo "firebird: stopped"
}

cmd_status() {
  if running && listening; then
    echo "firebird: running on 127.0.0.1:$FB_PORT"
  elif running; then
    echo "firebird: running, not answering on 127.0.0.1:$FB_PORT"; return 1
  else
    echo "firebird: not running"; return 1
  fi
}

# The server's root directory, as its service manager reports it; when the server
# does not answer, the directory Debian installs firebird.msg into.
root_dir() {
  local dir=""
  if listening && [ -r "$PASSWORD_FILE" ]; then
    dir=$(with_sysdba fbsvcmgr localhost:service_mgr info_get_env 2>/dev/null \
          | sed -n 's/^Server root: *//p' | head -n1) || true
  fi
  if [ -z "$dir" ]; then
    local msg
    for msg in /usr/lib/*/firebird/$FB_VER/firebird.msg; do
      [ -e "$msg" ] && dir=$(dirname "$msg") && break
    done
  fi
  [ -n "$dir" ] || die "cannot find the server's root directory"
  echo "${dir%/}"
}

cmd_ensure_alias_include() {
  local root aliases line
  root=$(root_dir)
  aliases=$root/aliases.conf
  if [ ! -e "$aliases" ]; then
    $SUDO touch "$aliases"
  fi
  # The server (user firebird) reads the file; the console (root here) rewrites it.
  $SUDO chown "root:$FB_USER" "$aliases"
  $SUDO chmod 0644 "$aliases"
  line="include $aliases"
  if ! grep -qxF "$line" "$DATABASES_CONF"; then
    printf '\n# Aliases the installation console writes (TYRA_SVR).\n%s\n' "$line" \
      | $SUDO tee -a "$DATABASES_CONF" >/dev/null
    echo "firebird: $DATABASES_CONF now includes $aliases"
  else
    echo "firebird: $DATABASES_CONF already includes $aliases"
  fi
}

sql_quote() { printf "'%s'" "${1//\'/\'\'}"; }

pos_schema() {
  local division=$1
  cat <<SQL
SET AUTODDL ON;
CREATE TABLE SYSTEM_OPTION_LIST (
  IDX          INTEGER NOT NULL PRIMARY KEY,
  OPTION_GB    VARCHAR(20),
  OPTION_NM    VARCHAR(100),
  DVC_NM       VARCHAR(100),
  OPTION_VALUE VARCHAR(200),
  USE_YN       CHAR(1) DEFAULT 'Y' NOT NULL,
  REG_DT       TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE CM_STORE (
  STORE_CD   VARCHAR(20) NOT NULL PRIMARY KEY,
  STORE_NM   VARCHAR(100),
  CEO_NM     VARCHAR(50),
  BIZ_NO     VARCHAR(20),
  TEL_NO     VARCHAR(20),
  CP_NO      VARCHAR(20),
  ZIP_NO     VARCHAR(10),
  ADDR       VARCHAR(200),
  EMAIL_ADDR VARCHAR(100),
  HOME_PAGE  VARCHAR(100),
  PWD        VARCHAR(50),
  BIGO       VARCHAR(200),
  USE_YN     CHAR(1) DEFAULT 'Y' NOT NULL,
  SEND_YN    CHAR(1) DEFAULT 'N' NOT NULL,
  VENID      VARCHAR(20),
  REG_DT     TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE SS_MASTER (
  STORE_CD    VARCHAR(20) NOT NULL,
  POS_NO      VARCHAR(10) NOT NULL,
  AFF_NM      VARCHAR(100),
  ERP_USE_YN  CHAR(1) DEFAULT 'N',
  SPAD_USE_YN CHAR(1) DEFAULT 'N',
  VAN_GB      VARCHAR(10) DEFAULT 'NONE',
  TM_NO       VARCHAR(20),
  POS_NM      VARCHAR(50),
  IP_ADDR     VARCHAR(40),
  USE_YN      CHAR(1) DEFAULT 'Y' NOT NULL,
  SEND_YN     CHAR(1) DEFAULT 'N' NOT NULL,
  REG_DT      TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CONSTRAINT PK_SS_MASTER PRIMARY KEY (STORE_CD, POS_NO)
);
INSERT INTO SYSTEM_OPTION_LIST (IDX, OPTION_GB, OPTION_NM, DVC_NM, OPTION_VALUE)
  VALUES (10001, 'POS', 'RECEIPT_PRINT', 'Y', 'Y');
INSERT INTO SYSTEM_OPTION_LIST (IDX, OPTION_GB, OPTION_NM, DVC_NM, OPTION_VALUE)
  VALUES (10025, 'SYSTEM', 'DIVISION', $(sql_quote "$division"), $(sql_quote "$division"));
COMMIT;
SQL
}

cmd_create_pos_db() {
  local replace=0
  if [ "${1:-}" = "--replace" ]; then replace=1; shift; fi
  [ $# -ge 1 ] || die "usage: firebird.sh create-pos-db [--replace] <file> [division]"
  local file division dir stage
  file=$(realpath -m "$1")
  division=${2:-SERVICE}
  if [ -e "$file" ]; then
    if [ "$replace" -eq 0 ]; then
      echo "firebird: $file exists, left as it is (use --replace)"
      return 0
    fi
    $SUDO rm -f "$file"
  fi
  listening || die "the server does not answer: run 'firebird.sh start' first"
  dir=$(dirname "$file")
  $SUDO mkdir -p "$dir"
  # The server creates the file as its own user, in a folder of its own; the
  # finished file then moves to its place, still owned by the server's user.
  stage=$($SUDO mktemp -d /tmp/tallyra-posdb.XXXXXX)
  $SUDO chown "$FB_USER:$FB_USER" "$stage"
  $SUDO chmod 0770 "$stage"
  local created=$stage/pos.fdb
  if ! { printf "CREATE DATABASE %s PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n" "$(sql_quote "localhost:$created")"
         pos_schema "$division"; } | with_sysdba isql-fb -q -b -sqldialect 3 >/dev/null; then
    $SUDO rm -rf "$stage"
    die "could not create the POS database"
  fi
  $SUDO mv "$created" "$file"
  $SUDO rm -rf "$stage"
  $SUDO chown "$FB_USER:$FB_USER" "$file"
  $SUDO chmod 0660 "$file"
  if ! $SUDO runuser -u "$FB_USER" -- test -r "$file" 2>/dev/null; then
    echo "firebird: warning: the server's user cannot reach $file (check the folders' permissions)" >&2
  fi
  echo "firebird: created $file (division $division)"
}

case "${1:-}" in
  start) cmd_start ;;
  stop) cmd_stop ;;
  status) cmd_status ;;
  ensure-alias-include) cmd_ensure_alias_include ;;
  create-pos-db) shift; cmd_create_pos_db "$@" ;;
  sysdba-password-file) echo "$PASSWORD_FILE" ;;
  root-dir) root_dir ;;
  *) echo "usage: $0 {start|stop|status|ensure-alias-include|create-pos-db [--replace] <file> [division]|sysdba-password-file|root-dir}" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# The demo world's self-update: a signed next release on the update server
# (port 3030 of the loopback address), for the run command.
#
#   demo-release.sh key <state dir>
#       makes the demo's release key pair (once) in <state dir>/release-key and
#       configures the build to carry its public half; run before the build.
#       Also points an existing stand-in configuration at port 3030.
#   demo-release.sh console <folder>
#       puts a fresh copy of the built console into <folder>, the folder the
#       demo console runs (and updates itself) in, so the build stays as built.
#   demo-release.sh publish <state dir>
#       takes the next release (the file version's last part plus one, target
#       TallyraAuthNext of the same build, in <build>/next-release; built here
#       when missing), publishes it with a package of release documents into the
#       stand-in's web root (tallyra/) under the address head office runs on,
#       and gives it a release note and the right to log in at head office.
#
# The secret key stays in the state dir (mode 0700, outside version control).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TALLYRA_BUILD_DIR:-$root/build}"

die() { echo "demo-release.sh: $*" >&2; exit 1; }

cmd="${1:-}"
[ $# -ge 2 ] || { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }

case "$cmd" in
key)
  state="$2"
  keys="$state/release-key"
  mkdir -p "$keys"
  chmod 700 "$state" "$keys"
  if [ ! -f "$keys/secret" ]; then
    bash "$root/scripts/build.sh" tallyra-release >/dev/null
    "$build/tallyra-release" keygen "$keys/secret" "$keys/public"
    echo "demo release key made in $keys"
  fi
  cmake -S "$root" -B "$build" -DTALLYRA_RELEASE_PUBLIC_KEY_FILE="$keys/public" >/dev/null
  conf="$state/headoffice/headoffice.conf"
  if [ -f "$conf" ] && ! grep -q '^UpdatePort=3030$' "$conf"; then
    sed -i '/^UpdatePort=/d' "$conf"
    echo "UpdatePort=3030" >>"$conf"
  fi
  ;;
console)
  folder="$2"
  mkdir -p "$folder"
  rm -rf "$folder/TallyraAuth.update" "$folder/Docs"
  cp "$build/TallyraAuth" "$folder/TallyraAuth.tmp"
  mv "$folder/TallyraAuth.tmp" "$folder/TallyraAuth"
  # the head-office driver plugin the console loads by name
  mkdir -p "$folder/sqldrivers"
  cp "$build/sqldrivers/libqsqltallyraho.so" "$folder/sqldrivers/libqsqltallyraho.so.tmp"
  mv "$folder/sqldrivers/libqsqltallyraho.so.tmp" "$folder/sqldrivers/libqsqltallyraho.so"
  ;;
publish)
  state="$(cd "$2" && pwd)"
  keys="$state/release-key"
  conf="$state/headoffice/headoffice.conf"
  web="$state/headoffice/webroot/tallyra"
  [ -f "$keys/secret" ] || die "no release key in $keys (run: demo-release.sh key $state)"
  # The next release comes from this build (same objects, next version
  # stamped): seconds, not a second full build.
  bash "$root/scripts/build.sh" TallyraAuthNext >"$build/next-release.log" 2>&1 \
    || { tail -n 30 "$build/next-release.log" >&2; die "the next release does not build (see $build/next-release.log)"; }
  next_exe="$build/next-release/TallyraAuth"
  current="$("$build/TallyraAuth" --version | awk '{print $NF}')"
  next="$("$next_exe" --version | awk '{print $NF}')"
  [[ "$next" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "cannot read the next release's version ($next)"
  [ "$next" != "$current" ] || die "the next release has the console's own version ($current)"
  # The update server is head office's web root on port 3030 of its address.
  address="$(sed -n 's/^[[:space:]]*Address[[:space:]]*=[[:space:]]*//p' "$conf" | tail -n 1 | tr -d '\r')"
  address="${address:-127.0.0.1}"

  # A package of release documents, to be unpacked into the console's folder.
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/pkg/Docs/$next"
  printf 'TallyraAuth %s\r\n\r\n설치 목록 화면과 매장 확인 화면이 개선되었습니다.\r\n' "$next" >"$work/pkg/Docs/$next/릴리스노트.txt"
  printf 'TallyraAuth %s demo release\r\n' "$next" >"$work/pkg/Docs/readme.txt"
  (cd "$work/pkg" && gcab -c -z "$work/TallyraAuthDocs.cab" "Docs/$next/릴리스노트.txt" Docs/readme.txt)

  rm -rf "$web"
  mkdir -p "$web"
  "$build/tallyra-release" publish --key "$keys/secret" --url "http://$address:3030/tallyra" --out "$web" \
    --message "TallyraAuth $next" "$next_exe" "$work/TallyraAuthDocs.cab"

  # Head office: the new version may log in, and its release note is the newest.
  client="$build/headoffice/client/tallyra-ho-client"
  sql() { "$client" --config "$conf" "$1" >/dev/null 2>&1; }
  count() { "$client" --config "$conf" "$1" | sed -n 2p; }
  if [ "$(count "SELECT COUNT(*) AS N FROM EDM_LOGIN_MANAGER WHERE LOGIN_TYPE=9 AND APP_VERSION='$next'")" = 0 ]; then
    sql "INSERT INTO EDM_LOGIN_MANAGER (LOGIN_TYPE, APP_VERSION, LOGIN_ALLOW) VALUES (9, '$next', 'Y')"
  fi
  if [ "$(count "SELECT COUNT(*) AS N FROM ESS_UPGRADE@LEDGROVEUSER WHERE UPGRADE_TYPE='6' AND UPGRADE_VERSION='$next'")" = 0 ]; then
    sql "INSERT INTO ESS_UPGRADE@LEDGROVEUSER (UPGRADE_IDX, UPGRADE_TYPE, UPGRADE_VERSION, UPGRADE_TITLE, UPGRADE_NOTE, UPGRADE_CREATE_DATE) VALUES ('D$(date +%s | tail -c 9)', '6', '$next', '자동 업데이트 시연', '서명된 릴리스를 받아 설치하고 새 버전으로 다시 시작합니다.' || CHR(13) || '릴리스 문서는 Docs 폴더에 풀립니다.', SYSDATE)"
  fi
  echo "update server: http://$address:3030/tallyra/TallyraAuth.inf offers $next"
  ;;
*)
  die "unknown command $cmd"
  ;;
esac

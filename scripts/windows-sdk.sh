#!/usr/bin/env bash
# Builds what the Windows console links against, from Debian's own source
# packages, for x86_64-w64-mingw32 (posix threads): qtbase (Core, Gui, Widgets,
# Network, Sql with the sqlite, odbc and ibase drivers, the windows platform
# plugin and the windowsvista style), SQLite, libsodium and libmspack, and an
# import library for the Firebird client (fbclient.dll, which the POS
# computer's Firebird installation provides at run time).
#
# The result goes to a cache folder outside the checkout, so that it survives
# clean checkouts on this machine:
#   ${TALLYRA_WINDOWS_SDK_ROOT:-/var/cache/tallyra-windows-sdk}/<key>
# where <key> stands for the Debian source versions and this script's own
# content. With the matching cache present the script does nothing. It prints
# where the cache is as its last line (`windows-sdk: ready <folder>`), and
# `--print-prefix` prints only the folder (empty, exit 1, when not built).
#
# Tool output goes to <root>/<key>.log; the screen gets plain progress lines.
# A build takes about 40 minutes on 8 cores (qtbase is nearly all of it).
set -euo pipefail

triple=x86_64-w64-mingw32
jobs="${TALLYRA_WINDOWS_SDK_JOBS:-6}"
sdk_root="${TALLYRA_WINDOWS_SDK_ROOT:-/var/cache/tallyra-windows-sdk}"
self="$(realpath "$0")"

# Source package -> the host package whose version the cross build must match
# (Qt's host tools are the host's own, so qtbase must be the same release).
sources=(qt6-base sqlite3 libsodium libmspack)
declare -A host_package=([qt6-base]=qt6-base-dev [sqlite3]=libsqlite3-dev
                         [libsodium]=libsodium-dev [libmspack]=libmspack-dev)

say() { echo "windows-sdk: $*"; }

source_version() {
  dpkg-query -W -f='${source:Version}' "${host_package[$1]}" 2>/dev/null
}

compute_key() {
  local text="" s v
  for s in "${sources[@]}"; do
    v="$(source_version "$s")" || { echo ""; return; }
    [ -n "$v" ] || { echo ""; return; }
    text+="$s=$v;"
  done
  text+="script=$(sha256sum "$self" | cut -c1-64)"
  printf '%s' "$text" | sha256sum | cut -c1-16
}

key="$(compute_key)"
if [ "${1:-}" = "--print-prefix" ]; then
  if [ -n "$key" ] && [ -f "$sdk_root/$key/.complete" ]; then
    echo "$sdk_root/$key"; exit 0
  fi
  exit 1
fi

if [ -n "$key" ] && [ -f "$sdk_root/$key/.complete" ]; then
  say "ready $sdk_root/$key"
  exit 0
fi

# --- what the build needs on this machine ------------------------------------
needed=(dpkg-dev tcl autoconf automake libtool ninja-build cmake firebird-dev
        g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools
        libsqlite3-dev libsodium-dev libmspack-dev)
missing=()
for p in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
  key="$(compute_key)"
fi
[ -n "$key" ] || { say "cannot read the Debian versions of ${sources[*]}"; exit 1; }

prefix="$sdk_root/$key"
work="$sdk_root/work-$key"
downloads="$sdk_root/downloads"
log="$sdk_root/$key.log"
$SUDO mkdir -p "$sdk_root"
$SUDO chown "$(id -u):$(id -g)" "$sdk_root"
mkdir -p "$work" "$downloads"
: >"$log"
say "building into $prefix (log: $log)"
started=$(date +%s)

run() { # run CMD...: tool output to the log; on failure the log's tail and stop
  echo "+ $*" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    say "failed: $*" >&2
    tail -n 40 "$log" | sed 's/^/  | /' >&2
    exit 1
  fi
}

# --- Debian's source archive ------------------------------------------------
# A deb-src entry with the same URIs and suites as the machine's deb entry.
if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package: qt6-base'; then
  list=/etc/apt/sources.list.d/debian.sources
  if [ -f "$list" ]; then
    say "adding deb-src entries for Debian's archive"
    sed 's/^Types:.*/Types: deb-src/' "$list" | $SUDO tee /etc/apt/sources.list.d/tallyra-debian-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    say "adding deb-src lines for Debian's archive"
    grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $SUDO tee /etc/apt/sources.list.d/tallyra-debian-src.list >/dev/null
  fi
  run $SUDO apt-get update
fi

unpack() { # unpack PACKAGE -> prints the unpacked folder
  local s="$1" v dsc dir
  v="$(source_version "$s")"
  dsc="$downloads/${s}_${v#*:}.dsc"
  if [ ! -f "$dsc" ]; then
    say "fetching $s $v" >&2
    (cd "$downloads" && run apt-get source --download-only -q "$s=$v")
  fi
  dir="$work/src/$s"
  if [ ! -d "$dir" ]; then
    mkdir -p "$work/src"
    run dpkg-source --no-check -x "$dsc" "$dir"
  fi
  echo "$dir"
}

mkdir -p "$prefix/include" "$prefix/lib" "$prefix/bin"
cross_cc="$triple-gcc-posix"

# --- SQLite: the amalgamation made on the host, compiled for Windows ---------
say "SQLite"
src="$(unpack sqlite3)"
mkdir -p "$work/sqlite-host"
if [ ! -f "$work/sqlite-host/sqlite3.c" ]; then
  (cd "$work/sqlite-host" && run "$src/configure" --disable-tcl && run make sqlite3.c)
fi
(cd "$work/sqlite-host" &&
 run "$cross_cc" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 \
     -DSQLITE_ENABLE_RTREE -c sqlite3.c -o sqlite3-mingw.o &&
 run "$triple-ar" rcs "$prefix/lib/libsqlite3.a" sqlite3-mingw.o)
cp "$work/sqlite-host/sqlite3.h" "$work/sqlite-host/sqlite3ext.h" "$prefix/include/"

# --- libsodium and libmspack, static -----------------------------------------
autotools_build() { # autotools_build PACKAGE
  local s="$1" src
  say "$s"
  src="$(unpack "$s")"
  if [ ! -x "$src/configure" ]; then
    (cd "$src" && if [ -x ./autogen.sh ]; then run ./autogen.sh -s; else run autoreconf -fi; fi)
  fi
  rm -rf "$work/$s-build"; mkdir -p "$work/$s-build"
  (cd "$work/$s-build" &&
   run "$src/configure" --host="$triple" --prefix="$prefix" --disable-shared --enable-static \
       CC="$cross_cc" &&
   run make -j"$jobs" &&
   run make install)
}
autotools_build libsodium
# Debian's libmspack source keeps the library in a folder of its own.
autotools_build libmspack

# --- the Firebird client: header and an import library for fbclient.dll ------
say "Firebird client import library"
cp /usr/include/ibase.h "$prefix/include/ibase.h"
{
  echo "LIBRARY fbclient.dll"
  echo "EXPORTS"
  nm -D --defined-only /usr/lib/x86_64-linux-gnu/libfbclient.so.2 |
    awk '$2 == "T" {print "  " $3}' | sort -u
} >"$work/fbclient.def"
run "$triple-dlltool" -d "$work/fbclient.def" -l "$prefix/lib/libfbclient.dll.a" -D fbclient.dll
cp "$work/fbclient.def" "$prefix/lib/fbclient.def"

# --- qtbase --------------------------------------------------------------------
say "qtbase (the long part: about 40 minutes)"
src="$(unpack qt6-base)"
cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $triple-gcc-posix)
set(CMAKE_CXX_COMPILER $triple-g++-posix)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$triple "$prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
qt_build="$work/qtbase-build"
rm -rf "$qt_build"; mkdir -p "$qt_build"
(cd "$qt_build" &&
 run "$src/configure" -prefix "$prefix" -release -shared -qt-host-path /usr -xplatform win32-g++ \
   -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-openssl \
   -no-feature-vulkan -no-feature-tabletevent -no-feature-androiddeployqt \
   -no-feature-concurrent -no-feature-printsupport \
   -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-harfbuzz -qt-freetype -qt-doubleconversion \
   -sql-sqlite -system-sqlite -sql-odbc -sql-ibase \
   -no-feature-sql-psql -no-feature-sql-mysql -no-feature-sql-oci -no-feature-sql-db2 \
   -- -G Ninja "-DCMAKE_TOOLCHAIN_FILE=$work/toolchain.cmake" \
   -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
   "-DSQLite3_INCLUDE_DIR=$prefix/include" "-DSQLite3_LIBRARY=$prefix/lib/libsqlite3.a" \
   "-DInterbase_INCLUDE_DIR=$prefix/include" "-DInterbase_LIBRARY=$prefix/lib/libfbclient.dll.a")

# Qt 6.4.2 fails to link its windows platform plugin when DirectWrite 3 is on
# but Direct2D is off (it then refers to a font database it did not build).
# Where configure left Direct2D off, the two DirectWrite 3 uses in the
# integration are guarded by Direct2D too, in the unpacked source only.
gui_config="$qt_build/src/gui/qtgui-config_p.h"
if grep -q 'QT_FEATURE_directwrite3 1' "$gui_config" && grep -q 'QT_FEATURE_direct2d -1' "$gui_config"; then
  say "qtbase: Direct2D off, guarding the DirectWrite 3 font database by it"
  sed -i 's/QT_CONFIG(directwrite3)/(QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d))/' \
    "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"
fi
for f in direct2d directwrite directwrite3 sql_sqlite sql_odbc sql_ibase style_windowsvista; do
  grep -h "QT_FEATURE_$f " "$qt_build"/src/*/qt*-config_p.h "$qt_build"/src/plugins/*/*/qt*-config_p.h 2>/dev/null |
    head -1 >>"$log" || true
done
(cd "$qt_build" && run cmake --build . --parallel "$jobs" && run cmake --install .)

for f in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Network.dll bin/Qt6Sql.dll \
         plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll \
         plugins/sqldrivers/qsqlite.dll plugins/sqldrivers/qsqlodbc.dll plugins/sqldrivers/qsqlibase.dll; do
  [ -f "$prefix/$f" ] || { say "missing after the build: $prefix/$f"; exit 1; }
done

# The build tree is 1.3 GB and never needed again; the downloads stay.
rm -rf "$work"
elapsed=$(( $(date +%s) - started ))
echo "built in ${elapsed}s, load $(cut -d' ' -f1-3 /proc/loadavg)" >"$prefix/.complete"
say "built in $((elapsed / 60)) min $((elapsed % 60)) s (load average now $(cut -d' ' -f1-3 /proc/loadavg))"
say "ready $prefix"

# Sourced by wine-run.sh and wine-prefix.sh: the environment every Wine
# process of the tests gets, and where Debian's Wine keeps its programs.
#
# Debian 12's wine64 package puts no wine64 command on the PATH: the loader
# and the server sit in Wine's library folder.

: "${WINEPREFIX:?WINEPREFIX must name the private Wine prefix (a folder under the build folder)}"
# Absolute and without "..", as Wine wants it and as the processes see it.
WINEPREFIX="$(realpath -m "$WINEPREFIX")"
export WINEPREFIX
export WINEDEBUG=-all
# No .NET or Gecko installer prompts; no menu entries written for the host.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# No display: nothing may open a window or wait for one.
unset DISPLAY WAYLAND_DISPLAY

wine_loader() {
  local c
  for c in "$(command -v wine64 2>/dev/null)" /usr/lib/wine/wine64 /usr/lib64/wine/wine64 \
           "$(command -v wine 2>/dev/null)"; do
    if [ -n "$c" ] && [ -x "$c" ]; then echo "$c"; return 0; fi
  done
  echo "wine-env: no Wine loader found (install wine64)" >&2
  return 1
}

wine_server() {
  local loader dir c
  loader="$(wine_loader)" || return 1
  dir="$(dirname "$loader")"
  for c in "$dir/wineserver" "$dir/wineserver64" "$(command -v wineserver 2>/dev/null)"; do
    if [ -n "$c" ] && [ -x "$c" ]; then echo "$c"; return 0; fi
  done
  echo "wine-env: no wineserver found beside $loader" >&2
  return 1
}

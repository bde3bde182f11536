#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks it the
# way a user gets it: the validators (lintian, appstreamcli, desktop-file-validate)
# pass, `apt-get install ./korvane_*.deb` installs it, the installed
# /usr/bin/korvane starts against the demo site on a virtual display and its
# login page comes up (with every window carrying the launcher's WM_CLASS), the
# user's own copy is installed as on any start while the package's files stay
# as shipped, and `apt-get purge` leaves none of the package's files behind.
# The package is removed again on every exit. Needs root.
#
#   tools/package-test.sh [build folder]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
. tools/launcher-run.sh

if [ "${1:-}" = --run ]; then
  # On the virtual display: $2 is the sandbox, $3 the demo site's address.
  sandbox=$2
  base=$3
  export HOME="$sandbox/home" XDG_DATA_HOME="$sandbox/data" XDG_CONFIG_HOME="$sandbox/config"
  export XDG_CACHE_HOME="$sandbox/cache" XDG_CONFIG_DIRS="$sandbox/etc-xdg"
  export KORVANE_LOGIN_URL="$base/login/lorvik/gy" KORVANE_UPDATE_URL="$base"
  mkdir -p "$HOME/Desktop" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_DIRS"
  /usr/bin/korvane 1 >"$sandbox/launcher.log" 2>&1 &
  launcher_pid=$!
  launcher_log="$sandbox/launcher.log"
  trap 'kill "$launcher_pid" 2>/dev/null || true; wait 2>/dev/null || true' EXIT

  # The tree is read whole first: under pipefail, grep -q ending the pipe early
  # would fail the test through xwininfo's SIGPIPE whenever it found the window.
  has_window() {
    local tree
    tree=$(xwininfo -root -tree) && grep -qE " $1\+-?[0-9]+\+-?[0-9]+ " <<<"$tree"
  }
  site_saw() { grep -q "$1" "$sandbox/site.log"; }

  # The page has been drawn over the pop-up's background (bitmap 318): a tenth
  # of its pixels differ (a few thousand do while the page is collapsed).
  popup_page_drawn() {
    local x y
    read -r x y <<<"$(xwininfo -root -tree | grep -E " 714x488\+-?[0-9]+\+-?[0-9]+ " |
      head -n1 | awk '{print $NF}' | sed -E 's/^\+(-?[0-9]+)\+(-?[0-9]+)$/\1 \2/')"
    import -window root -crop "686x437+$x+$((y + 47))" +repage "$sandbox/page.png"
    [ "$(differing "$sandbox/collapsed.png" "$sandbox/page.png")" -gt $((686 * 437 / 10)) ]
  }
  convert "$source_dir/res/bitmap/318.bmp" -crop 686x437+0+47 +repage "$sandbox/collapsed.png"

  # The login window and its pop-up; the login page loaded, the version
  # check answered and the page revealed.
  wait_for 60 has_window 1251x733
  wait_for 20 has_window 714x488
  wait_for 30 site_saw "GET /login/lorvik/gy"
  wait_for 30 site_saw "version .* asked"
  wait_for 30 popup_page_drawn
  import -window root "$sandbox/login.png"

  # Every window the launcher maps carries its WM_CLASS, so docks group them.
  windows=$(xdotool search --onlyvisible --pid "$launcher_pid" 2>/dev/null || true)
  [ -n "$windows" ] || { echo "no window of the launcher found" >&2; exit 1; }
  for window in $windows; do
    class=$(xprop -id "$window" WM_CLASS)
    if [ "$class" != 'WM_CLASS(STRING) = "korvane", "Korvane"' ]; then
      echo "window $window: $class" >&2
      exit 1
    fi
  done
  echo "login page up; $(echo "$windows" | wc -w) windows, each of WM_CLASS korvane/Korvane"
  exit 0
fi

build=${1:-build}
[ "$(id -u)" -eq 0 ] || { echo "installing the package needs root" >&2; exit 1; }
if dpkg-query -W -f='${Status}' korvane 2>/dev/null | grep -q "ok installed"; then
  echo "a korvane package is installed already; remove it first" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-package.XXXXXX")
site_pid=
cleanup() {
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  if dpkg-query -W -f='${Status}' korvane 2>/dev/null | grep -q "ok installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq korvane >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM  # so that the package is removed on an interrupt too

echo "-- package"
rm -f "$build"/korvane_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log") || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$build"/korvane_*.deb)
deb=$(realpath "$deb")
dpkg-deb -f "$deb" Package Version Section Depends

echo "-- validators"
lintian --fail-on error --tag-display-limit 0 "$deb"
dpkg-deb -x "$deb" "$work/unpacked"
desktop-file-validate "$work/unpacked/usr/share/applications/io.korvane.Launcher.desktop"
appstreamcli validate --no-net "$work/unpacked/usr/share/metainfo/io.korvane.Launcher.metainfo.xml"
man --warnings -l "$work/unpacked/usr/share/man/man1/korvane.1.gz" >/dev/null

echo "-- install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
dpkg-query -W -f='${Status}\n' korvane | grep -q "install ok installed"
# The package's own files (folders shared with other packages aside).
dpkg -L korvane | while read -r path; do [ -d "$path" ] || echo "$path"; done >"$work/files"
grep -qx /usr/bin/korvane "$work/files"

echo "-- run the installed launcher"
mkdir -p "$work/sandbox"
start_demo_site "$work/port" "$work/sandbox/site.log"
tools/with-display.sh "$source_dir/tools/package-test.sh" --run "$work/sandbox" "$site_base"
mkdir -p "$build/package-test"
cp "$work/sandbox/login.png" "$build/package-test/login.png"

# The start installed the user's copy as any start does, with its shortcuts...
data="$work/sandbox/data"
cmp /usr/bin/korvane "$data/rozovizo_7/kovr/korvane"
test -s "$data/rozovizo_7/kovr/res/korvane.png"
for entry in "$work/sandbox/home/Desktop/《Korvane》.desktop" \
  "$data/applications/Korvane/Korvane/Korvane.desktop" \
  "$data/applications/Korvane/Korvane/卸载-Korvane.desktop"; do
  desktop-file-validate "$entry"
  grep -qx "StartupWMClass=Korvane" "$entry"
done
# ... and left the package's files as shipped.
dpkg --verify korvane

echo "-- remove"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq korvane >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; exit 1; }
left=0
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path" >&2
    left=1
  fi
done <"$work/files"
[ -e /usr/share/doc/korvane ] && { echo "left behind: /usr/share/doc/korvane" >&2; left=1; }
[ "$left" = 0 ]
echo "package test passed: $(wc -l <"$work/files") files installed and removed again"

#!/usr/bin/env bash
# Builds the launcher and runs it against the bundled demo operator site
# (tools/demo-site) on 127.0.0.1.
#
# On a desktop (DISPLAY or WAYLAND_DISPLAY set) the launcher opens its login
# window; log in with player1 / korvane123 and play. The site stops when the
# launcher ends.
#
# Without a display the launcher runs on a virtual X server (tools/with-display.sh),
# logs in by itself, writes a screenshot of each stage (login window with its
# pop-up, the revealed login page, the game in the main window) to a folder it
# prints, and then ends.
#
# The launcher installs itself as it always does: into the user's XDG data home
# ($XDG_DATA_HOME, else ~/.local/share: rozovizo_7/kovr, menu entries under
# applications/, a desktop entry on the desktop). Set KORVANE_DEMO_HOME to a
# folder to give the launcher a home of its own there instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
. tools/launcher-run.sh

if [ "${1:-}" != --run ]; then
  tools/deps.sh build
  cmake -S . -B build -G Ninja -DKORVANE_TESTS=OFF >/dev/null
  cmake --build build -j "$(nproc)"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec tools/with-display.sh "$source_dir/tools/demo.sh" --run --auto
  fi
  exec "$source_dir/tools/demo.sh" --run
fi
auto=0
[ "${2:-}" = --auto ] && auto=1

work=$(mktemp -d "${TMPDIR:-/tmp}/korvane-demo.XXXXXX")
site_pid=
launcher_pid=
stop() {
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null || true
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT

if [ -n "${KORVANE_DEMO_HOME:-}" ]; then
  mkdir -p "$KORVANE_DEMO_HOME"/{data,config,cache,desktop}
  export HOME="$KORVANE_DEMO_HOME" XDG_DATA_HOME="$KORVANE_DEMO_HOME/data"
  export XDG_CONFIG_HOME="$KORVANE_DEMO_HOME/config" XDG_CACHE_HOME="$KORVANE_DEMO_HOME/cache"
fi
# The launcher draws through X11; on a Wayland desktop that is XWayland.
[ -z "${DISPLAY:-}" ] || export GDK_BACKEND=x11
[ -n "${DISPLAY:-}" ] || export GDK_BACKEND=x11 DISPLAY=:0

# The demo site on a free loopback port; the launcher is pointed at it. Without a
# display it holds the version answer until the collapsed pop-up is pictured.
hold=()
[ "$auto" = 0 ] || hold=(--hold-version)
start_demo_site "$work/port" "$work/site.log" "${hold[@]}"
base=$site_base
export KORVANE_LOGIN_URL="$base/login/lorvik/gy" KORVANE_UPDATE_URL="$base"
echo "demo site: $base (log in as player1 / korvane123)"

if [ "$auto" = 0 ]; then
  ./build/korvane 1 &
  launcher_pid=$!
  wait "$launcher_pid" || true
  launcher_pid=
  exit 0
fi

shots="$source_dir/build/demo-screenshots/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$shots"
./build/korvane 1 >"$work/launcher.log" 2>&1 &
launcher_pid=$!
launcher_log="$work/launcher.log"

# The top-left corner on screen of a shown window of the given size, as "x y".
# The tree lists windows not shown yet too: the pop-up's window exists, at the
# screen's corner, before it is placed and shown.
window_at() {
  local id info
  for id in $(xwininfo -root -tree | grep -E " $1\+-?[0-9]+\+-?[0-9]+ " | awk '{print $1}'); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q "Map State: IsViewable" <<<"$info" || continue
    awk '/Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF}
         END {print x, y}' <<<"$info"
    return
  done
}
has_window() { [ -n "$(window_at "$1")" ]; }
site_saw() { grep -q "$1" "$work/site.log"; }

# Screen pictures: the area "WxH+X+Y" of a fresh screenshot.
grab() { import -window root -crop "$1" +repage "$2"; }
# The page's area of the pop-up against its background (bitmap 318): about 2,500
# pixels differ while the page is collapsed, 95,000 once it shows.
page_pixels=$((686 * 437))
popup_collapsed_drawn() {
  grab "$page_area" "$work/now.png"
  [ "$(differing "$work/collapsed.png" "$work/now.png")" -lt $((page_pixels / 10)) ]
}
popup_page_drawn() {
  grab "$page_area" "$work/now.png"
  [ "$(differing "$work/collapsed.png" "$work/now.png")" -gt $((page_pixels / 10)) ]
}
# The form has been filled in: the password field, typed into last, shows a dot
# for each character (small bright blobs right of its label).
password=korvane123
password_typed() {
  grab "190x27+$((popup_x + 427))+$((popup_y + 193))" "$work/now.png"
  local dots
  dots=$(convert "$work/now.png" -colorspace gray -threshold 50% \
    -define connected-components:verbose=true -connected-components 8 null: |
    awk '/gray\(255\)/ { split($2, box, /[x+]/); if (box[1] <= 6 && box[2] <= 5) n++ }
         END { print n + 0 }')
  [ "$dots" -eq ${#password} ]
}
# The game has been drawn below the main window's title strip and the page's top bar:
# many colours.
game_drawn() {
  grab "$game_area" "$work/now.png"
  [ "$(convert "$work/now.png" -format %k info:)" -gt 200 ]
}

wait_for 30 has_window 1251x733
wait_for 10 has_window 714x488
read -r popup_x popup_y <<<"$(window_at 714x488)"
page_area="686x437+$popup_x+$((popup_y + 47))"
convert res/bitmap/318.bmp -crop 686x437+0+47 +repage "$work/collapsed.png"
wait_for 10 popup_collapsed_drawn
import -window root "$shots/1-login-window.png"

# The page is revealed once the version check has been answered.
wait_for 30 site_saw "version .* held"
kill -USR1 "$site_pid"
wait_for 30 site_saw "version .* asked"
wait_for 30 popup_page_drawn
xdotool mousemove $((popup_x + 300)) $((popup_y + 20)) click 1
xdotool key Tab
xdotool type --delay 40 player1
xdotool key Tab
xdotool type --delay 40 "$password"
wait_for 10 password_typed
import -window root "$shots/2-login-page.png"
xdotool key Return

wait_for 30 site_saw "GET /game/play"
read -r screen_w screen_h <<<"$(xdpyinfo | awk '/dimensions:/ {sub("x", " ", $2); print $2}')"
game_area="$((screen_w - 20))x$((screen_h - 160))+10+120"
wait_for 60 game_drawn
import -window root "$shots/3-game.png"

# Each picture shows a new stage: the login page filled in over the collapsed
# pop-up, then the game instead of the login.
must_differ() {
  local area=$3 least=$4
  convert "$1" -crop "$area" +repage "$work/before.png"
  convert "$2" -crop "$area" +repage "$work/after.png"
  if [ "$(differing "$work/before.png" "$work/after.png")" -le "$least" ]; then
    echo "error: $(basename "$2") shows nothing new over $(basename "$1") in $area: $5" >&2
    exit 1
  fi
}
must_differ "$shots/1-login-window.png" "$shots/2-login-page.png" "$page_area" \
  $((page_pixels / 10)) "the login page is not shown"
must_differ "$shots/2-login-page.png" "$shots/3-game.png" "$game_area" \
  $(((screen_w - 20) * (screen_h - 160) / 10)) "the game is not shown"
echo "screenshots: $shots"

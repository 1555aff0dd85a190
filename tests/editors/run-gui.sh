#!/usr/bin/env bash
# The MLT filter in the editors themselves, under Xvfb: installs the module,
# its metadata and the editors' panels into the system's folders (removed
# again at the end), then drives each editor with xdotool as a user would:
# Shotcut adds the filter to a clip, sets its sliders, drags the
# rectangle's corner on the video and saves the project; Kdenlive adds the
# filter to a clip on its timeline, sets its sliders and fades and saves.
# It checks that the saved projects hold what was done, takes a screenshot
# of each editor into docs/images/ (or $ZOR_SHOTS) and leaves the saved
# projects in $ZOR_PROJECTS if that is set (tests/mlt/fixtures/ holds the
# ones made this way). Needs root or sudo, the editors (apt-get install
# kdenlive shotcut), xvfb, xdotool, openbox and dbus; not run in CI, the
# editors are big to install.
#
# The clicks are places on a 1600x1000 screen in the editors' first-run
# layouts (Debian 12's Shotcut and Kdenlive 22.12); another version may
# lay its windows out elsewhere.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
for p in shotcut kdenlive Xvfb xdotool openbox dbus-run-session ffmpeg; do
  command -v $p >/dev/null || { echo "run-gui needs $p" >&2; exit 1; }
done
cmake --preset default >/dev/null
cmake --build --preset default -j "${ZOR_JOBS:-6}" --target mltzorvane >/dev/null
shots=${ZOR_SHOTS:-$root/docs/images}
work=$(mktemp -d)
moduledir=$(pkg-config --variable=moduledir mlt-framework-7)
installed=("$moduledir/libmltzorvane.so" /usr/share/mlt-7/zorvane
  /usr/share/kdenlive/effects/zorvane.xml /usr/share/shotcut/qml/filters/zorvane)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  sleep 1
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  $sudo rm -rf "${installed[@]}"
  rm -rf "$work"
}
trap cleanup EXIT
$sudo install -m 644 build/lib/mlt-7/libmltzorvane.so "$moduledir/"
$sudo install -D -m 644 plugin/mlt/filter_zorvane.yml /usr/share/mlt-7/zorvane/filter_zorvane.yml
$sudo install -m 644 plugin/mlt/kdenlive/zorvane.xml /usr/share/kdenlive/effects/
$sudo cp -r plugin/mlt/shotcut/zorvane /usr/share/shotcut/qml/filters/

mkdir -p "$work/shotcut" "$work/kdenlive" "$work/home/.config" "$work/run"
chmod 700 "$work/run"
for d in shotcut kdenlive; do
  ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x360:rate=30 -frames:v 150 -c:v png \
    "$work/$d/clip.mov"
done

# A fresh home, so that neither editor has settings or a crash mark of an
# earlier run. Kdenlive needs a session bus (it quits at once without one)
# and both need a window manager to be placed and resized.
export DISPLAY=${ZOR_DISPLAY:-:97} HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
  XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
Xvfb "$DISPLAY" -screen 0 1600x1000x24 >/dev/null 2>&1 & pids+=($!)
sleep 2
openbox >/dev/null 2>&1 & pids+=($!)
sleep 1

shot() { ffmpeg -nostdin -y -v error -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$1"; }
# A press, a drag in small steps (Qt starts a drag only once the pointer
# has moved) and a release.
drag() {
  xdotool mousemove "$1" "$2"; sleep 0.3; xdotool mousedown 1; sleep 0.5
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10)); sleep 0.1
  done
  sleep 0.5; xdotool mouseup 1
}
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
# Types into the field under the pointer: a double (or triple) click
# selects the number, the text replaces it.
typein() {
  xdotool mousemove "$1" "$2" click --repeat "$3" --delay 80 1; sleep 0.6
  xdotool key ctrl+a; xdotool type --delay 40 "$4"; xdotool key "$5"; sleep 1.5
}
# By class: Kdenlive's title has a dash outside Latin-1, which xdotool's
# --name never matches.
window() { xdotool search --sync --onlyvisible --class "$1" | head -1; }
# Ends an editor: Shotcut may sit out a plain kill, so it gets ten seconds.
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$1" 2>/dev/null || break; sleep 1; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Shotcut: the clip on the timeline, the filter from the Filters panel's
# list, the sliders, then the rectangle's bottom right corner dragged on
# the video; saved as a project.
shotcut --noupgrade "$work/shotcut/clip.mov" >"$work/shotcut.log" 2>&1 & app=$!; pids+=($app)
sleep 15
win=$(window shotcut)
xdotool windowsize "$win" 1600 1000 windowmove "$win" 0 0; sleep 2
xdotool key a; sleep 2                                  # append to the timeline
click 207 862                                           # select the clip
click 1060 642                                          # a frame in its middle
click 103 709 2                                         # the Filters panel
click 21 288 2                                          # +
xdotool type --delay 60 CMY; sleep 2
click 140 206 3                                         # CMY Colour in a Rectangle
typein 449 408 3 80 Tab; typein 449 434 3 30 Tab; typein 449 460 3 70 Tab
click 1000 642 2
drag 1105 445 1163 491; sleep 2                         # the corner at 480,270
shot "$shots/editors-shotcut.png"
xdotool key ctrl+shift+s; sleep 3
xdotool key ctrl+a; xdotool type --delay 30 "$work/shotcut/shotcut-project.mlt"
xdotool key Return; sleep 3
stop $app
grep -q '<property name="rect">160 90 3[0-9][0-9] [0-9]* ' "$work/shotcut/shotcut-project.mlt" &&
  ! grep -q '<property name="rect">160 90 320 180' "$work/shotcut/shotcut-project.mlt" ||
  { echo "Shotcut's saved project has no dragged rectangle" >&2; exit 1; }

# Kdenlive: the clip from the bin onto the first video track, the filter
# from the Effects list, its sliders and fades; saved as a project.
dbus-run-session -- kdenlive -i "$work/kdenlive/clip.mov" >"$work/kdenlive.log" 2>&1 & app=$!
pids+=($app)
sleep 25
win=$(window kdenlive)
xdotool key Return; sleep 3                             # a profile of the clip's size
drag 240 200 304 793; sleep 2                           # the clip onto V1 at its start
click 330 793                                           # select it
click 327 556 2                                         # the Effects tab
click 145 378 2                                         # open Misc
xdotool mousemove 273 463 click --repeat 2 --delay 100 1; sleep 3
win=$(window kdenlive)
xdotool windowsize "$win" 1600 1000 windowmove "$win" 0 0; sleep 3
click 207 703                                           # the clip again
click 199 560 3                                         # its frame at two seconds
typein 1560 801 2 80 Return; typein 1560 831 2 30 Return; typein 1560 861 2 70 Return
typein 1530 565 1 00:00:01:00 Return; typein 1530 609 1 00:00:01:00 Return
shot "$shots/editors-kdenlive.png"
xdotool key ctrl+s; sleep 4
xdotool type --delay 30 "$work/kdenlive/kdenlive-project.kdenlive"; xdotool key Return; sleep 4
stop $app
grep -q '<property name="fade_in">30</property>' "$work/kdenlive/kdenlive-project.kdenlive" ||
  { echo "Kdenlive's saved project has not the fade in frames" >&2; exit 1; }

if [ -n "${ZOR_PROJECTS:-}" ]; then
  cp "$work/shotcut/shotcut-project.mlt" "$work/kdenlive/kdenlive-project.kdenlive" "$ZOR_PROJECTS/"
fi
echo "screenshots in $shots"

#!/usr/bin/env bash
# The MLT filter in the editors themselves, under Xvfb: installs the module,
# its metadata and the editors' panels into the system's folders (removed
# again at the end), opens a clip with the filter in Shotcut and in
# Kdenlive, and takes a screenshot of each into docs/images/ (or
# $ZOR_SHOTS). Needs root or sudo, and the editors (apt-get install
# kdenlive shotcut); not run in CI, the editors are big to install.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
for p in shotcut kdenlive Xvfb xdotool ffmpeg; do
  command -v $p >/dev/null || { echo "run-gui needs $p" >&2; exit 1; }
done
cmake --preset default >/dev/null
cmake --build --preset default -j "${ZOR_JOBS:-6}" --target mltzorvane >/dev/null
shots=${ZOR_SHOTS:-$root/docs/images}
work=$(mktemp -d)
moduledir=$(pkg-config --variable=moduledir mlt-framework-7)
installed=("$moduledir/libmltzorvane.so" /usr/share/mlt-7/zorvane
  /usr/share/kdenlive/effects/zorvane.xml /usr/share/shotcut/qml/filters/zorvane)
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  $sudo rm -rf "${installed[@]}"
  rm -rf "$work"
}
trap cleanup EXIT
$sudo install -m 644 build/lib/mlt-7/libmltzorvane.so "$moduledir/"
$sudo install -D -m 644 plugin/mlt/filter_zorvane.yml /usr/share/mlt-7/zorvane/filter_zorvane.yml
$sudo install -m 644 plugin/mlt/kdenlive/zorvane.xml /usr/share/kdenlive/effects/
$sudo cp -r plugin/mlt/shotcut/zorvane /usr/share/shotcut/qml/filters/

ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x360:rate=30 -frames:v 150 -c:v png "$work/clip.mov"
# A project with the filter on the clip, for each editor to open.
sed "s|@CLIP@|$work/clip.mov|" tests/editors/project.mlt.in >"$work/project.mlt"

export DISPLAY=:97 HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
Xvfb $DISPLAY -screen 0 1600x1000x24 >/dev/null 2>&1 & xvfb=$!
sleep 2
shot() { ffmpeg -nostdin -y -v error -f x11grab -video_size 1600x1000 -i $DISPLAY -frames:v 1 "$1"; }

# Shotcut: the project, the clip on the timeline selected, the Filters
# panel with the filter's panel and the rectangle on the video.
shotcut --noupgrade "$work/project.mlt" >"$work/shotcut.log" 2>&1 & app=$!
sleep 15
win=$(xdotool search --sync --onlyvisible --name "Shotcut" | head -1)
xdotool windowsize "$win" 1600 1000 windowmove "$win" 0 0; sleep 2
xdotool key --window "$win" ctrl+a; sleep 1           # select the clip
xdotool key --window "$win" f; sleep 3                # the Filters panel
shot "$shots/editors-shotcut.png"
kill $app; wait $app 2>/dev/null || true

# Kdenlive: the same project, the clip's effect stack and monitor.
kdenlive "$work/project.mlt" >"$work/kdenlive.log" 2>&1 & app=$!
sleep 25
win=$(xdotool search --sync --onlyvisible --name "Kdenlive" | tail -1)
xdotool windowsize "$win" 1600 1000 windowmove "$win" 0 0; sleep 3
shot "$shots/editors-kdenlive.png"
kill $app; wait $app 2>/dev/null || true
echo "screenshots in $shots"

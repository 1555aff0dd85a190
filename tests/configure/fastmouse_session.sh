#!/bin/sh
# Run inside xvfb-run: the settings window in a real window under a fast
# mouse. 300 quick moves leave a backlog of events; at once after them the
# bottom-right handle is dragged (88, 60) up and left, in one burst of X
# input, and the window is left with Return.
# Usage: fastmouse_session.sh HYHOST CLIP OUTPUT KEYS
#   KEYS "held": shift and option go down before the press and up after
#   the release; "late": they go down 50 ms after the press.
set -eu
hyhost=$1
clip=$2
out=$3
keys=$4
timeout 60 "$hyhost" configure "$clip" --ui window >"$out" 2>&1 &
pid=$!
win=$(timeout 15 xdotool search --sync --onlyvisible --name "Zorvane Settings" | head -n 1)
sleep 1  # mapped before it draws and takes input
moves=""
i=0
while [ $i -lt 300 ]; do
  moves="$moves mousemove --window $win $((200 + i % 100)) $((150 + i % 50))"
  i=$((i + 1))
done
drag="mousemove --window $win 535 357 mousemove --window $win 513 342 \
mousemove --window $win 491 327 mousemove --window $win 469 317"
# shellcheck disable=SC2086
if [ "$keys" = held ]; then
  xdotool $moves mousemove --window "$win" 557 377 keydown shift keydown alt mousedown 1 \
    $drag mouseup 1 keyup alt keyup shift
else
  xdotool $moves mousemove --window "$win" 557 377 mousedown 1 sleep 0.05 \
    keydown shift keydown alt $drag mouseup 1 keyup alt keyup shift
fi
sleep 1
xdotool key Return
wait "$pid"

#!/bin/sh
# Run inside xvfb-run: opens the settings window on a clip in a real window
# and works it through the X server as a person would, with xdotool: the
# magenta slider dragged to its right end, the effect rectangle's
# bottom-right handle dragged in with shift held, then Return.
# Usage: xperson_session.sh HYHOST CLIP OUTPUT
set -eu
hyhost=$1
clip=$2
out=$3
timeout 60 "$hyhost" configure "$clip" --ui window >"$out" 2>&1 &
pid=$!
win=$(timeout 15 xdotool search --sync --onlyvisible --name "Zorvane Settings" | head -n 1)
pause() { sleep 0.5; }
# The window is mapped before it draws and takes input; give it a moment.
sleep 1
# The magenta slider's thumb (at 50) taken to the right end of its track.
xdotool mousemove --window "$win" 743 97; pause
xdotool mousedown 1; pause
for h in 770 800 830 850; do xdotool mousemove --window "$win" "$h" 97; sleep 0.1; done
xdotool mouseup 1; pause
# The rectangle covers the preview: its bottom-right handle, dragged up and
# left with shift held, keeps the preview's proportions.
xdotool mousemove --window "$win" 557 377; pause
xdotool keydown shift mousedown 1; pause
for step in 1 2 3 4; do
  xdotool mousemove --window "$win" $((557 - 44 * step)) $((377 - 30 * step)); sleep 0.1
done
xdotool mouseup 1 keyup shift; pause
# Return presses the default button, OK.
xdotool key Return
wait "$pid"

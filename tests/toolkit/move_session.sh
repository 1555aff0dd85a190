#!/bin/sh
# Run inside xvfb-run: the gallery in a real window, moved through the X
# server as a person would move it, then its About button: prints where the
# gallery and the about window are. Usage: move_session.sh HYHOST OUTPUT
. "$(dirname "$0")/start_gallery.sh"
xdotool windowmove "$win" 500 300; sleep 0.5
xdotool mousemove --window "$win" 220 85 click 1
about=$(timeout 10 xdotool search --sync --onlyvisible --name "About the Gallery" | head -n 1)
sleep 0.5
xdotool getwindowgeometry "$win" | sed -n 's/^ *Position: \([0-9]*,[0-9]*\).*/gallery at \1/p'
xdotool getwindowgeometry "$about" | sed -n 's/^ *Position: \([0-9]*,[0-9]*\).*/about at \1/p'
xdotool key Escape; sleep 0.5
xdotool key Return
wait "$pid"

#!/bin/sh
# Run inside xvfb-run: opens the gallery in a real window and works it
# through the X server as a person would (pointer, button, shift, Escape, Return),
# with xdotool. Usage: xinput_session.sh HYHOST OUTPUT
. "$(dirname "$0")/start_gallery.sh"
pause() { sleep 0.5; }
# "Say hello", then the check box.
xdotool mousemove --window "$win" 90 85 click 1; pause
xdotool mousemove --window "$win" 44 194 click 1; pause
# The custom control's square, dragged with shift held.
xdotool mousemove --window "$win" 95 312; pause
xdotool keydown shift mousedown 1; pause
for h in 120 150 180 210; do xdotool mousemove --window "$win" "$h" 350; sleep 0.1; done
xdotool mouseup 1 keyup shift; pause
# The about window, closed with Escape: the keyboard comes back to the gallery.
xdotool mousemove --window "$win" 220 85 click 1; pause
xdotool key Escape; pause
# Return presses the default button, "Done".
xdotool key Return
wait "$pid"

# Sourced by the X sessions here (run inside xvfb-run): starts the gallery in
# a real window with its output in $2, and sets $pid and $win (its X window).
set -eu
hyhost=$1
out=$2
timeout 30 "$hyhost" gallery --ui window >"$out" 2>&1 &
pid=$!
win=$(timeout 15 xdotool search --sync --onlyvisible --name "Toolkit Gallery" | head -n 1)
# The window is mapped before it draws and takes input; give it a moment.
sleep 1

#!/bin/sh
# Run inside xvfb-run: the gallery in a real window, made larger through the
# X server as a window manager would, then screenshot by its script.
# Usage: resize_session.sh HYHOST SCRIPT SHOTS OUTPUT
set -eu
hyhost=$1
timeout 30 "$hyhost" gallery --ui window --script "$2" --screenshots "$3" >"$4" 2>&1 &
pid=$!
win=$(timeout 15 xdotool search --sync --onlyvisible --name "Toolkit Gallery" | head -n 1)
xdotool windowsize "$win" 800 600
wait "$pid"

#!/bin/sh
# The examples of docs/toolkit.md run as they are written: its script in the
# settings window (with a viewer for the manual and without one, when Help
# shows an alert), and its layout as the plug-in's about window.
# Usage: docs_examples.sh DOC BIN_DIR WORK_DIR
set -eu
doc=$1
bin=$2
work=$3
mkdir -p "$work"
blocks() { awk '/^```/{on=!on; next} on' "$doc"; }
blocks | sed -n '/^# Drag slider/,/^key Return/p' >"$work/example.script"
blocks | sed -n '/^<?xml/,/^<\/nib>/p' >"$work/example.nib"
test -s "$work/example.script" || { echo "no example script in $doc"; exit 1; }
test -s "$work/example.nib" || { echo "no example layout in $doc"; exit 1; }
# OK saves the settings: each run starts from none.
for viewer in true "$work/no-viewer"; do
  rm -rf "$work/prefs" && mkdir "$work/prefs"
  XDG_CONFIG_HOME="$work/prefs" ZOR_OPENER=$viewer "$bin/hyhost" configure --ui headless --script "$work/example.script"
done
rm -rf "$work/example.bundle" "$work/prefs" && mkdir "$work/prefs"
cp -r "$bin/Zorvane.bundle" "$work/example.bundle"
cp "$work/example.nib" "$work/example.bundle/Contents/Resources/about.nib"
printf 'command Info\nexpect-window about\nkey Return\nkey Escape\n' >"$work/info.script"
XDG_CONFIG_HOME="$work/prefs" "$bin/hyhost" configure --bundle "$work/example.bundle" --ui headless \
  --script "$work/info.script"

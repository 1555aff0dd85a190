#!/usr/bin/env bash
# The main job: installs what is missing, builds, and renders hyhost's
# default clip through the plug-in with settings that show the effect (cyan
# up, yellow down, inside a rectangle in the middle of the frame) and a
# one-second fade at each end. The settings go into a preferences folder of
# the job's own, so that the user's saved settings are neither used nor
# changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

mkdir -p out/prefs
export XDG_CONFIG_HOME="$PWD/out/prefs"
build/bin/zorprefs set --slider 1=100 --slider 3=10 --rect 0.2,0.8,0.15,0.85 >/dev/null
build/bin/hyhost render -o out/zorvane-demo.mp4 --fade-in 30 --fade-out 30
build/bin/hyhost thumbnail -o out/zorvane-demo.png --offset 75 --fade-in 30 --fade-out 30
echo "The rendered clip is out/zorvane-demo.mp4 (five seconds, the effect fading in and out);"
echo "a still from its middle is out/zorvane-demo.png."

#!/usr/bin/env bash
# The main job: installs what is missing, builds, and renders hyhost's
# default clip through the plug-in with settings that show the effect (cyan
# up, yellow down, inside a rectangle in the middle of the frame) and a
# one-second fade at each end. The settings go into a preferences folder of
# the job's own, so that the user's saved settings are neither used nor
# changed. JOBS sets the build's parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs="${JOBS:-$(nproc)}"
# A build/ made by hand with another generator (Unix Makefiles, say) is
# built as it is: the preset's Ninja would refuse the folder.
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' build/CMakeCache.txt 2>/dev/null || true)
if [ -n "$generator" ] && [ "$generator" != Ninja ]; then
  echo "run-main: building the existing build/ with its own generator, $generator" >&2
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --config RelWithDebInfo -j "$jobs"
else
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs"
fi

mkdir -p out/prefs
export XDG_CONFIG_HOME="$PWD/out/prefs"
build/bin/zorprefs set --slider 1=100 --slider 3=10 --rect 0.2,0.8,0.15,0.85 >/dev/null
build/bin/hyhost render -o out/zorvane-demo.mp4 --fade-in 30 --fade-out 30
build/bin/hyhost thumbnail -o out/zorvane-demo.png --offset 75 --fade-in 30 --fade-out 30
echo "The rendered clip is out/zorvane-demo.mp4 (five seconds, the effect fading in and out);"
echo "a still from its middle is out/zorvane-demo.png."

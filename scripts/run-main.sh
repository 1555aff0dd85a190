#!/usr/bin/env bash
# The main job: installs what is missing, builds, and recolours a generated
# test image through the effect, writing out/zorvane-demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
mkdir -p out
build/bin/zordemo out/zorvane-demo.png

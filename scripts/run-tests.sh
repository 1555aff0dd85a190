#!/usr/bin/env bash
# The whole test suite: installs what is missing, then builds and runs every
# test in a normal build and in an AddressSanitizer + UndefinedBehaviorSanitizer
# build, and the threaded parts (the host session, the video parts, a 1080p
# render) in a ThreadSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)
for preset in default asan tsan; do
  echo "== $preset build ==" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

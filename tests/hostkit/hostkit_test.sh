#!/usr/bin/env bash
# The host kit as a third-party host gets it: an install moved to another
# folder, the example host built from a copy of examples/host with nothing
# but PKG_CONFIG_PATH at the moved install, and run with an empty
# environment. It must describe the plug-in with the bundle's own texts and
# render the generated clip: untouched at the fade-in's first frame,
# recoloured in the middle.
#
#   hostkit_test.sh BUILD SOURCE
#
# Exit status 77 is a skip, with the reason on standard error.
set -euo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-hostkit.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v make >/dev/null || { echo "SKIP: make is missing" >&2; exit 77; }
command -v pkg-config >/dev/null || { echo "SKIP: pkg-config is missing" >&2; exit 77; }

cmake --install "$build" --prefix "$work/installed" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
mv "$work/installed" "$work/moved"
kit=$work/moved

cp -r "$source/examples/host" "$work/example"
pc=$(dirname "$(find "$kit/lib" -name zorvane-host.pc | head -1)")
PKG_CONFIG_PATH=$pc make -C "$work/example" >"$work/make.log" 2>&1 ||
  { cat "$work/make.log" >&2; fail "the example host does not build against the kit"; }
# Nothing of the build tree in the command that built it.
if grep -q "$build\|$source/include\|$source/hyhost" "$work/make.log"; then
  cat "$work/make.log" >&2
  fail "the example was built with paths into the build or source tree"
fi

clean_env() {
  mkdir -p "$work/home"
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home" "$@"
}
# Cyan to 1.5, magenta to 0, yellow to 2, over the whole frame.
clean_env "$kit/bin/zorprefs" set --slider 1=100 --slider 2=0 --slider 3=100 --rect 0,1,0,1 >/dev/null

clean_env "$work/example/example-host" "$work/out" >"$work/stdout" 2>"$work/stderr" ||
  { cat "$work/stderr" >&2; fail "the example host failed"; }
grep -q 'slider "Cyan" from "Less" to "More"' "$work/stdout" ||
  { cat "$work/stdout" >&2; fail "the plug-in's description texts are missing"; }
grep -q '^wrote 60 frames' "$work/stdout" || fail "the example did not say it wrote its 60 frames"
# --help is help, not the name of a folder to write into.
(cd "$work" && clean_env "$work/example/example-host" --help >"$work/help.txt") ||
  fail "the example's --help failed"
grep -q '^usage: example-host' "$work/help.txt" || fail "the example's --help shows no usage"
[ ! -e "$work/--help" ] || fail "the example took --help for its output folder"
[ "$(ls "$work/out" | wc -l)" -eq 60 ] || fail "$(ls "$work/out" | wc -l) frames written, not 60"
[ "$(head -c 15 "$work/out/frame_059.ppm" | tr '\n' ' ')" = "P6 320 180 255 " ] ||
  fail "frame_059.ppm is not a 320x180 PPM"

# Red, green and blue of pixel (x, y) of a frame; the header is 15 bytes.
pixel() { od -An -tu1 -j $((15 + ($3 * 320 + $2) * 3)) -N3 "$work/out/$1" | xargs; }
# The background at (300, 10) as the example paints it: 239, 14, 128.
[ "$(pixel frame_000.ppm 300 10)" = "239 14 128" ] ||
  fail "frame 0 (no effect yet at the fade-in's start) has $(pixel frame_000.ppm 300 10) at (300, 10)"
[ "$(pixel frame_030.ppm 300 10)" != "239 14 128" ] || fail "frame 30 was not recoloured"
echo "the example host built against the moved kit and rendered 60 frames"

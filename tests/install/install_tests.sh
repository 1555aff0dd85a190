#!/usr/bin/env bash
# The install as people get it: an install moved to another folder and run
# with an empty environment, the man pages, the Debian package.
#
#   install_tests.sh moved-install BUILD   cmake --install, mv, render with hyhost (and frei0r)
#   install_tests.sh man-pages BUILD       every page reads cleanly, hyhost's has each command
#   install_tests.sh deb-contents BUILD    cpack -G DEB, then its control data and files
#   install_tests.sh deb-system BUILD      apt-get install, man, apt-get remove (CI as root only)
#
# Exit status 77 is a skip, with the reason on standard error.
set -euo pipefail

mode=$1
build=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*" >&2; exit 77; }

# Commands run as from a fresh login: nothing of ours in the environment,
# the Preferences folder a temporary one.
clean_env() {
  mkdir -p "$work/home"
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home" "$@"
}

is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]; }

# No installed ELF file may find a library through anything but $ORIGIN.
check_runpaths() {
  local root=$1 f paths p
  while IFS= read -r -d '' f; do
    is_elf "$f" || continue
    paths=$(readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    for p in ${paths//:/ }; do
      case $p in
        '$ORIGIN'|'$ORIGIN/'*) ;;
        *) fail "${f#"$root"/} has the RUNPATH '$p'; an install must find its libraries from \$ORIGIN" ;;
      esac
    done
    if readelf -d "$f" | grep -q "$build"; then fail "${f#"$root"/} names the build folder $build"; fi
  done < <(find "$root" -type f -print0)
}

# The install must hold these, each where the others look for it.
expected_files=(
  bin/hyhost bin/zorprefs bin/resdump bin/rescompile
  lib/zorvane/libzorplatform.so.3 lib/zorvane/libzorplatform-sdl.so.3
  lib/zorvane/Zorvane.bundle/Contents/Info.plist
  lib/zorvane/Zorvane.bundle/Contents/Linux/zor.so
  lib/zorvane/Zorvane.bundle/Contents/Resources/zor.rsrc
  lib/zorvane/Zorvane.bundle/Contents/Resources/zor.nib
  lib/zorvane/Zorvane.bundle/Contents/Resources/about.nib
  lib/zorvane/ToolkitGallery.bundle/Contents/Info.plist
  share/man/man1/hyhost.1.gz share/man/man1/zorprefs.1.gz
  share/man/man1/resdump.1.gz share/man/man1/rescompile.1.gz
  share/man/man7/zorvane.7.gz
  share/doc/zorvane/README.md share/doc/zorvane/docs/toolkit.md
  share/doc/zorvane/copyright share/doc/zorvane/changelog.gz
)
# The host kit's library and .pc, in the multiarch folder where the build
# machine has one.
arch=$(gcc -print-multiarch 2>/dev/null || true)
archlib=lib${arch:+/$arch}
expected_files+=("$archlib/pkgconfig/zorvane-host.pc" "$archlib/libzorvane-host.a")
# The parts a build may leave out (ZOR_INSTALL_PARTS says which it made).
has_part() { [[ " ${ZOR_INSTALL_PARTS:-} " == *" $1 "* ]]; }
if has_part frei0r; then expected_files+=(lib/frei0r-1/zorvane.so); fi
if has_part manual; then
  expected_files+=(share/doc/zorvane/manual.pdf lib/zorvane/Zorvane.bundle/Contents/Resources/manual.pdf)
fi

check_layout() {
  local root=$1 f
  for f in "${expected_files[@]}"; do
    [ -e "$root/$f" ] || fail "the install lacks $f"
  done
  [ -e "$root/lib/zorvane/libzorplatform.so" ] && fail "the install holds the development link lib/zorvane/libzorplatform.so"
  # Nothing of the package's own in the loader's public folders.
  [ -z "$(ls "$root"/lib/*.so* "$root/$archlib"/*.so* 2>/dev/null)" ] ||
    fail "the install puts a shared library in a public folder: $(ls "$root"/lib/*.so* "$root/$archlib"/*.so* 2>/dev/null)"
  [ -e "$root/lib/zorvane/Zorvane.bundle/Contents/Resources/toolkit-test.nib" ] &&
    fail "the install holds the tests' layout toolkit-test.nib"
  return 0
}

frames_of() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}

moved_install() {
  cmake --install "$build" --prefix "$work/first" >/dev/null
  mv "$work/first" "$work/moved"
  local root=$work/moved
  check_layout "$root"
  check_runpaths "$root"

  # The settings zorprefs writes are what the moved hyhost renders with.
  clean_env "$root/bin/zorprefs" set --slider 1=80 --rect 0.25,0.75,0.25,0.75 >/dev/null ||
    fail "the moved zorprefs cannot write the settings"
  clean_env "$root/bin/hyhost" info >"$work/info.txt" 2>&1 ||
    fail "the moved hyhost cannot load its bundle: $(cat "$work/info.txt")"
  clean_env "$root/bin/hyhost" render -o "$work/out.mp4" --frames 12 --fade-in 4 >"$work/render.txt" 2>&1 ||
    fail "the moved hyhost cannot render: $(cat "$work/render.txt")"
  [ "$(frames_of "$work/out.mp4")" = 12 ] || fail "the moved hyhost's render does not hold 12 frames"
  clean_env "$root/bin/hyhost" thumbnail -o "$work/thumb.png" >/dev/null 2>&1 ||
    fail "the moved hyhost cannot write a thumbnail"
  # The window backend is loaded from beside the library: asked for SDL's
  # offscreen driver with no script, it is the backend that refuses.
  clean_env SDL_VIDEODRIVER=offscreen "$root/bin/hyhost" gallery --ui window >"$work/window.txt" 2>&1 || true
  grep -q 'shows no window' "$work/window.txt" ||
    fail "the moved hyhost cannot load its window backend: $(cat "$work/window.txt")"
  clean_env "$root/bin/resdump" --brief "$root/lib/zorvane/Zorvane.bundle/Contents/Resources/zor.rsrc" >/dev/null ||
    fail "the moved resdump cannot read the bundle's resources"

  if ! has_part frei0r-in-ffmpeg; then
    echo "note: this build makes no frei0r module that FFmpeg can load; its frei0r filter is not tried" >&2
    return 0
  fi
  local filters
  filters=$(ffmpeg -hide_banner -filters 2>/dev/null) || true
  [[ $filters == *" frei0r "* ]] || skip "this ffmpeg has no frei0r filter"
  # The module from the moved install, found through FREI0R_PATH alone.
  clean_env FREI0R_PATH="$root/lib/frei0r-1" ffmpeg -nostdin -v error \
    -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 5 \
    -vf "format=bgra,frei0r=zorvane:0.8|0.3|0.7|0.25|0.75|0.25|0.75" -f image2 "$work/f0r_%02d.png" \
    >"$work/ffmpeg.txt" 2>&1 || fail "FFmpeg cannot run the moved frei0r module: $(cat "$work/ffmpeg.txt")"
  [ -s "$work/f0r_05.png" ] || fail "FFmpeg's frei0r render wrote no fifth frame"
}

man_pages() {
  local pages=("$build"/man/*.1.gz) page name section
  [ -e "${pages[0]}" ] || skip "the build made no man pages (ZOR_MAN is off)"
  for page in "${pages[@]}"; do
    name=$(basename "$page" .1.gz)
    # groff's warnings are the page's faults: a bad request, a broken table.
    zcat "$page" | groff -man -Tascii -ww -z 2>"$work/warnings.txt"
    [ -s "$work/warnings.txt" ] && fail "the page of $name draws warnings: $(cat "$work/warnings.txt")"
    zcat "$page" | groff -man -Tascii -P-cbou 2>/dev/null >"$work/$name.txt"
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
      grep -q "^$section\$" "$work/$name.txt" || fail "the page of $name has no $section section"
    done
    # Every option of the command's --help is on its page.
    "$build/bin/$name" --help 2>/dev/null | { grep -o -- '--[a-z][a-z-]*' || true; } | sort -u | while read -r option; do
      grep -q -- "$option" "$work/$name.txt" || fail "the page of $name lacks $option"
    done
  done
  # hyhost's page has a part per command, with that command's options.
  [ -e "$work/hyhost.txt" ] || fail "there is no page of hyhost"
  # ... and every status it can end with: its own, ExitToShell's (70), and
  # the toolkit's for a script whose window waits in vain (71) or whose check fails (72).
  local status
  for status in 0 1 2 3 4 5 6 7 70 71 72 130; do
    sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$work/hyhost.txt" | grep -qE "^       $status( |\$)" ||
      fail "hyhost's page does not list exit status $status"
  done
  local command
  for command in $("$build/bin/hyhost" --help 2>/dev/null | sed -n '/^commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'); do
    grep -q "^   hyhost $command\$" "$work/hyhost.txt" || fail "hyhost's page has no part for '$command'"
    "$build/bin/hyhost" "$command" --help 2>/dev/null | { grep -o -- '--[a-z][a-z-]*' || true; } | sort -u | while read -r option; do
      sed -n "/^   hyhost $command\$/,/^   hyhost \|^[A-Z]/p" "$work/hyhost.txt" | grep -q -- "$option" ||
        fail "hyhost's page lacks $option in the part for '$command'"
    done
  done
}

build_deb() {
  cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.txt" 2>&1 ||
    fail "cpack cannot make the package: $(cat "$work/cpack.txt")"
  deb=$(ls "$work"/deb/zorvane_*.deb 2>/dev/null | head -1)
  [ -n "$deb" ] || fail "cpack made no zorvane_*.deb: $(cat "$work/cpack.txt")"
}

deb_contents() {
  build_deb
  local field
  [ "$(dpkg-deb -f "$deb" Package)" = zorvane ] || fail "the package is not named zorvane"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for field in libavformat libavcodec libswscale libtinyxml2 libpng16 libsdl2 fonts-dejavu-core; do
    [[ $depends == *"$field"* ]] || fail "the package does not depend on $field: $depends"
  done
  [[ $depends == *libzorplatform* ]] && fail "the package depends on the platform library it holds: $depends"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./usr/||' >"$work/contents.txt"
  for f in "${expected_files[@]}"; do
    grep -qx "$f" "$work/contents.txt" || fail "the package lacks /usr/$f"
  done
  grep -q "^lib/zorvane/libzorplatform.so.3" "$work/contents.txt" || fail "the package lacks the platform library"
  [ "$(dpkg-deb -f "$deb" Maintainer)" != "" ] || fail "the package names no maintainer"
  [[ $(dpkg-deb -f "$deb" Maintainer) == *@localhost* ]] && fail "the package's maintainer is at localhost"
  # Debian's own checks: no error, no warning.
  if command -v lintian >/dev/null; then
    lintian --no-tag-display-limit "$deb" >"$work/lintian.txt" 2>&1 || true
    if grep -E '^[EW]: ' "$work/lintian.txt" >"$work/lintian-bad.txt"; then
      fail "lintian finds errors or warnings in the package:
$(cat "$work/lintian-bad.txt")"
    fi
  else
    echo "note: no lintian here; the package's Debian checks are not run" >&2
  fi
  # The package unpacked anywhere runs as installed.
  dpkg-deb -x "$deb" "$work/unpacked"
  check_runpaths "$work/unpacked"
  clean_env "$work/unpacked/usr/bin/hyhost" info >/dev/null 2>&1 || fail "hyhost from the unpacked package cannot load its bundle"
}

deb_system() {
  [ "${ZOR_TEST_SYSTEM_INSTALL:-}" = 1 ] || skip "installs into the system only when ZOR_TEST_SYSTEM_INSTALL=1 (CI sets it)"
  [ "$(id -u)" = 0 ] || skip "apt-get install needs root"
  if dpkg-query -W -f='${Status}' zorvane 2>/dev/null | grep -q "installed"; then
    skip "a zorvane package is installed already; it is left alone"
  fi
  build_deb
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.txt" 2>&1 ||
    fail "apt-get cannot install the package: $(cat "$work/apt.txt")"
  dpkg-query -L zorvane | sort -r >"$work/files.txt"
  # Checked in a subshell, so that the package is removed whatever they find.
  local status=0
  (
    env -i PATH=/usr/bin:/bin HOME="$work" hyhost info >/dev/null || fail "the installed hyhost cannot load its bundle"
    if has_part frei0r-in-ffmpeg; then
      # FFmpeg looks in /usr/lib/frei0r-1 by itself.
      env -i PATH=/usr/bin:/bin HOME="$work" ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=160x120 \
        -frames:v 2 -vf "frei0r=zorvane:0.8|0.3|0.7" -f image2 "$work/sys_%d.png" ||
        fail "FFmpeg does not find the installed frei0r filter"
    fi
    # A host built against the installed kit finds the platform library in
    # its private folder by a plain path, never through pkgconfig/.
    if command -v make >/dev/null && command -v pkg-config >/dev/null; then
      cp -r "$ZOR_SOURCE_DIR/examples/host" "$work/example"
      make -s -C "$work/example" >"$work/make.txt" 2>&1 || fail "the example host does not build against the installed kit: $(cat "$work/make.txt")"
      local runpath
      runpath=$(readelf -d "$work/example/example-host" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
      [ "$runpath" = /usr/lib/zorvane ] || fail "a host built against the installed kit has the RUNPATH '$runpath'"
    fi
    if command -v man >/dev/null; then
      local page
      page=$(MANWIDTH=80 man hyhost 2>/dev/null) || true
      [[ $page == *"hyhost render"* ]] || fail "'man hyhost' does not show its page"
      page=$(MANWIDTH=80 man 7 zorvane 2>/dev/null) || true
      [[ $page == *"frei0r"* ]] || fail "'man 7 zorvane' does not show its page"
    else
      echo "note: no man program here; 'man hyhost' is not tried" >&2
    fi
  ) || status=$?
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq zorvane >"$work/apt.txt" 2>&1 ||
    fail "apt-get cannot remove the package: $(cat "$work/apt.txt")"
  [ $status = 0 ] || exit $status
  # Nothing of it is left: no file, no folder of its own, no package state.
  while read -r f; do
    [ -d "$f" ] && [ -n "$(dpkg-query -S "$f" 2>/dev/null)" ] && continue  # a folder others own
    [ -e "$f" ] || [ -L "$f" ] && fail "$f is left after apt-get remove"
  done <"$work/files.txt"
  if dpkg-query -W -f='${Status}' zorvane 2>/dev/null | grep -q "config-files\|installed"; then
    fail "dpkg still knows zorvane after apt-get remove"
  fi
  return 0
}

case $mode in
  moved-install) moved_install ;;
  man-pages) man_pages ;;
  deb-contents) deb_contents ;;
  deb-system) deb_system ;;
  *) echo "usage: install_tests.sh moved-install|man-pages|deb-contents|deb-system BUILD" >&2; exit 2 ;;
esac

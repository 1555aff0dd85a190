#!/usr/bin/env bash
# melt with the MLT filter against melt with its own avfilter.lutrgb over
# the same 1080p frames: builds the module with the default preset, makes a
# lossless RGB clip, renders it through each (the job of docs/editors.md,
# to ffv1) in ZOR_BENCH_RUNS rounds, each round running the three renders
# one after the other in a rotating order, and prints the median wall times
# and the median of each round's own ratio to lutrgb: on a shared machine a
# busy moment then slows both sides of a pair, and one odd round moves no
# median.
# ZOR_BENCH_FRAMES sets the clip's length, ZOR_BENCH_DIR where it is made.
set -euo pipefail
cd "$(dirname "$0")/.."
for p in melt ffmpeg; do
  command -v $p >/dev/null || { echo "the comparison needs $p (bash scripts/deps.sh installs it)" >&2; exit 1; }
done
cmake --preset default >/dev/null
cmake --build --preset default -j "${ZOR_JOBS:-6}" --target mltzorvane >/dev/null
runs=${ZOR_BENCH_RUNS:-7}
frames=${ZOR_BENCH_FRAMES:-150}
work=${ZOR_BENCH_DIR:-$(mktemp -d)}
trap '[ -z "${ZOR_BENCH_DIR:-}" ] && rm -rf "$work"' EXIT
export MLT_REPOSITORY=$PWD/build/lib/mlt-7 MLT_DATA=$PWD/build/share/mlt-7
# An empty Preferences folder: the filter's properties alone set the look.
export XDG_CONFIG_HOME=$work/prefs
mkdir -p "$XDG_CONFIG_HOME"
ffmpeg -nostdin -y -v error -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v "$frames" \
  -c:v ffv1 -pix_fmt bgr0 "$work/clip.mkv"
printf 'description=1080p30\nframe_rate_num=30\nframe_rate_den=1\nwidth=1920\nheight=1080\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=16\ndisplay_aspect_den=9\ncolorspace=709\n' >"$work/profile"

seconds() {  # wall time in seconds of one melt render with these filter arguments
  local start end
  start=$(date +%s.%N)
  melt -quiet -profile "$work/profile" "$work/clip.mkv" "$@" \
    -consumer avformat:"$work/out.mkv" vcodec=ffv1 pix_fmt=bgra an=1 >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

zorvane=(-filter zorvane "rect=25% 25% 50% 50%" cyan=0.8 magenta=0.3 yellow=0.7)
lutrgb=(-filter avfilter.lutrgb "av.r=val*0.8" "av.g=val*0.9" "av.b=val*0.7")
: >"$work/times"
echo "processor: $(lscpu | sed -n 's/^Model name: *//p'); $frames frames of 1920x1080, $runs rounds"
for round in $(seq "$runs"); do
  none="" zor="" lut=""
  # Rotate the order so that none of the three always runs first.
  for slot in 0 1 2; do
    case $(((round + slot) % 3)) in
      0) none=$(seconds) ;;
      1) zor=$(seconds "${zorvane[@]}") ;;
      2) lut=$(seconds "${lutrgb[@]}") ;;
    esac
  done
  echo "$none $zor $lut $(echo "$zor / $lut" | bc -l) $(echo "$none / $lut" | bc -l)" >>"$work/times"
  printf 'round %d: none %.2f s, zorvane %.2f s, lutrgb %.2f s\n' "$round" "$none" "$zor" "$lut"
done
col() { awk -v c="$1" '{ print $c }' "$work/times" | median; }
printf '| render | median seconds | median of the rounds'"'"' x lutrgb |\n| --- | --- | --- |\n'
printf '| no filter | %.2f | %.2f |\n' "$(col 1)" "$(col 5)"
printf '| zorvane | %.2f | %.2f |\n' "$(col 2)" "$(col 4)"
printf '| avfilter.lutrgb | %.2f | 1.00 |\n' "$(col 3)"

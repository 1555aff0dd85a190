#!/usr/bin/env bash
# melt with the MLT filter against melt with its own avfilter.lutrgb over
# the same 1080p frames: builds the module with the default preset, makes a
# lossless RGB clip, renders it through each (the job of docs/editors.md,
# to ffv1) and prints the best of ZOR_BENCH_RUNS wall times and their ratio.
# ZOR_BENCH_FRAMES sets the clip's length, ZOR_BENCH_DIR where it is made.
set -euo pipefail
cd "$(dirname "$0")/.."
for p in melt ffmpeg; do
  command -v $p >/dev/null || { echo "the comparison needs $p (bash scripts/deps.sh installs it)" >&2; exit 1; }
done
cmake --preset default >/dev/null
cmake --build --preset default -j "${ZOR_JOBS:-6}" --target mltzorvane >/dev/null
runs=${ZOR_BENCH_RUNS:-3}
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

best() {  # best wall time in seconds of $runs runs of a melt filter
  local best=""
  for _ in $(seq "$runs"); do
    local start end t
    start=$(date +%s.%N)
    melt -quiet -profile "$work/profile" "$work/clip.mkv" "$@" \
      -consumer avformat:"$work/out.mkv" vcodec=ffv1 pix_fmt=bgra an=1 >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

echo "processor: $(lscpu | sed -n 's/^Model name: *//p'); $frames frames of 1920x1080, best of $runs"
none=$(best)
zor=$(best -filter zorvane "rect=25% 25% 50% 50%" cyan=0.8 magenta=0.3 yellow=0.7)
lut=$(best -filter avfilter.lutrgb "av.r=val*0.8" "av.g=val*0.9" "av.b=val*0.7")
printf '| render | seconds | x lutrgb |\n| --- | --- | --- |\n'
printf '| no filter | %.2f | %.2f |\n' "$none" "$(echo "$none / $lut" | bc -l)"
printf '| zorvane | %.2f | %.2f |\n' "$zor" "$(echo "$zor / $lut" | bc -l)"
printf '| avfilter.lutrgb | %.2f | 1.00 |\n' "$lut"

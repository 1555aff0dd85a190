#!/usr/bin/env bash
# The frei0r filter inside FFmpeg against the best native FFmpeg graph for
# the same frames: five crops of the frame, lutrgb with the effect's own
# rule on the middle one, put back with hstack and vstack, on eight threads.
# Builds the module with the default preset, makes a raw BGRA clip of ten
# frames per size (1080p and 4K) in ZOR_BENCH_DIR (default a folder in
# /dev/shm), which both graphs loop (FFmpeg's loop filter hands the same
# frames round again, so reading the input costs next to nothing) for
# ZOR_BENCH_FRAMES frames; checks by framemd5 that both graphs give the
# same frames, then times ZOR_BENCH_RUNS paired runs (native, filter, ...)
# and prints the medians and the median of the paired ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v ffmpeg >/dev/null || { echo "the comparison needs ffmpeg" >&2; exit 1; }
cmake --preset default >/dev/null || { echo "cmake --preset default failed" >&2; exit 1; }
if ! log=$(cmake --build --preset default -j "${ZOR_JOBS:-6}" --target zorvane 2>&1); then
  echo "$log" >&2
  exit 1
fi
runs=${ZOR_BENCH_RUNS:-7}
frames=${ZOR_BENCH_FRAMES:-300}
work=${ZOR_BENCH_DIR:-$(mktemp -d -p /dev/shm)}
trap '[ -z "${ZOR_BENCH_DIR:-}" ] && rm -rf "$work"' EXIT
export FREI0R_PATH=$PWD/build/lib/frei0r-1
# An empty Preferences folder: the parameters alone set the look.
export XDG_CONFIG_HOME=$work/prefs
mkdir -p "$XDG_CONFIG_HOME"

# The demo's look: sliders 80, 30, 70 (factors 130 %, 60 %, 140 %) on the
# middle quarter of the frame.
look='0.8|0.3|0.7|0.25|0.75|0.25|0.75'
channel() {  # the effect's rule for one channel byte as an FFmpeg expression
  echo "floor((65535-min(65535\,trunc((65535-256*val)*$1)))/256)"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

wall() {  # seconds of one ffmpeg run
  local start end
  start=$(date +%s.%N)
  ffmpeg -nostdin -v error "$@" 2>&1 | grep -v 'zorvane: frame times' >&2 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

echo "processor: $(lscpu | sed -n 's/^Model name: *//p'); usable CPUs: $(nproc); $frames frames, $runs paired runs"
printf '| size | native graph s | filter s | native / filter (median of pairs) |\n| --- | --- | --- | --- |\n'
for size in 1920x1080 3840x2160; do
  w=${size%x*} h=${size#*x}
  l=$((w / 4)) r=$((w * 3 / 4)) t=$((h / 4)) b=$((h * 3 / 4))
  clip=$work/clip-$size.bgra
  [ -f "$clip" ] || ffmpeg -nostdin -y -v error -f lavfi -i "testsrc2=size=$size:rate=30" \
    -frames:v 10 -pix_fmt bgra -f rawvideo "$clip"
  input=(-f rawvideo -pix_fmt bgra -video_size "$size" -framerate 30 -i "$clip")
  loop="loop=loop=-1:size=10"
  native=(-threads 8 -filter_complex_threads 8 "${input[@]}" -filter_complex
    "[0:v]$loop,split=5[a][b][c][d][e];[a]crop=$w:$t:0:0[top];[b]crop=$l:$((b - t)):0:$t[ml];\
[c]crop=$((r - l)):$((b - t)):$l:$t,lutrgb=r='$(channel 1.3)':g='$(channel 0.6)':b='$(channel 1.4)'[mid];\
[d]crop=$((w - r)):$((b - t)):$r:$t[mr];[e]crop=$w:$((h - b)):0:$b[bot];\
[ml][mid][mr]hstack=3[row];[top][row][bot]vstack=3" -frames:v "$frames")
  filter=("${input[@]}" -vf "$loop,frei0r=zorvane:$look" -frames:v "$frames")
  ffmpeg -nostdin -y -v error "${native[@]}" -f framemd5 "$work/native.md5"
  ffmpeg -nostdin -y -v error "${filter[@]}" -f framemd5 "$work/filter.md5" 2>/dev/null
  if ! cmp -s <(grep -v '^#' "$work/native.md5") <(grep -v '^#' "$work/filter.md5"); then
    echo "$size: the two graphs give different frames" >&2
    exit 1
  fi
  : >"$work/n" && : >"$work/f" && : >"$work/ratio"
  for _ in $(seq "$runs"); do
    n=$(wall "${native[@]}" -f null -)
    f=$(wall "${filter[@]}" -f null -)
    echo "$n" >>"$work/n"
    echo "$f" >>"$work/f"
    echo "$n / $f" | bc -l >>"$work/ratio"
  done
  printf '| %s | %.3f | %.3f | %.2f |\n' "$size" "$(median <"$work/n")" "$(median <"$work/f")" \
    "$(median <"$work/ratio")"
done

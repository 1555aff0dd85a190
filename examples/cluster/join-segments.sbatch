#!/usr/bin/env bash
# Joins the segments of render-segment.sbatch into one video with FFmpeg's
# concat demuxer, by stream copy. Submitted to run after the whole array:
#
#   sbatch --dependency=afterok:ARRAY_JOB join-segments.sbatch PARTS_DIR OUTPUT
#SBATCH --job-name=zorvane-join
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: sbatch join-segments.sbatch PARTS_DIR OUTPUT" >&2; exit 2; }
parts=$1 out=$2
list=$parts/parts.txt
: >"$list"
for part in "$parts"/part_*.mkv; do
  [ -e "$part" ] || { echo "join-segments: $parts holds no part_*.mkv" >&2; exit 3; }
  # The concat list quotes each name; a quote inside one is written '\''.
  printf "file '%s'\n" "$(printf '%s' "$(cd "$(dirname "$part")" && pwd)/$(basename "$part")" | sed "s/'/'\\\\''/g")" >>"$list"
done
exec ffmpeg -nostdin -v error -y -f concat -safe 0 -i "$list" -map 0 -c copy "$out"

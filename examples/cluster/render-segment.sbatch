#!/usr/bin/env bash
# One segment of one clip per task of a Slurm job array. submit-segments.sh
# submits it with the join after it; by hand:
#
#   sbatch --array=0-3 render-segment.sbatch CLIP PARTS_DIR [hyhost render options]
#
# Task i of N renders frames [F*i/N, F*(i+1)/N) of the clip's F frames (the
# last task to the clip's end) as PARTS_DIR/part_000i.mkv. Options after the
# folder go to hyhost render (--settings, --fade-in, --codec, ...).
#SBATCH --job-name=zorvane-segment
#SBATCH --cpus-per-task=2
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: sbatch --array=0-N render-segment.sbatch CLIP PARTS_DIR [options]" >&2; exit 2; }
clip=$1 parts=$2
shift 2
count=${SLURM_ARRAY_TASK_COUNT:?run this as a job array: sbatch --array=0-N ...}
task=${SLURM_ARRAY_TASK_ID:?run this as a job array: sbatch --array=0-N ...}

frames=$(hyhost info "$clip" | sed -n 's/^ *frames: *\([0-9][0-9]*\).*/\1/p' | head -1)
[ -n "$frames" ] || { echo "render-segment: hyhost info found no frame count in $clip" >&2; exit 3; }
first=$((frames * task / count))
last=$((frames * (task + 1) / count - 1))
range="$first:$last"
[ "$task" -eq $((count - 1)) ] && range="$first:"
mkdir -p "$parts"
exec hyhost render "$clip" --range "$range" -o "$parts/$(printf 'part_%04d.mkv' "$task")" "$@"

#!/usr/bin/env bash
# One clip of a folder per task of a Slurm job array:
#
#   n=$(ls IN_DIR | wc -l)
#   sbatch --array=0-$((n - 1)) render-folder.sbatch IN_DIR OUT_DIR [hyhost render options]
#
# Task i renders the i-th file of IN_DIR (in name order) to OUT_DIR with the
# same name, as an .mp4.
#SBATCH --job-name=zorvane-clip
#SBATCH --cpus-per-task=2
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: sbatch --array=0-N render-folder.sbatch IN_DIR OUT_DIR [options]" >&2; exit 2; }
in=$1 out=$2
shift 2
task=${SLURM_ARRAY_TASK_ID:?run this as a job array: sbatch --array=0-N ...}
mapfile -t clips < <(find "$in" -maxdepth 1 -type f -print | LC_ALL=C sort)
[ "$task" -lt ${#clips[@]} ] || { echo "render-folder: task $task, but $in holds ${#clips[@]} files" >&2; exit 2; }
clip=${clips[$task]}
name=$(basename "$clip")
mkdir -p "$out"
exec hyhost render "$clip" -o "$out/${name%.*}.mp4" "$@"

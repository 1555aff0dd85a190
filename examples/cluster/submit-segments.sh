#!/usr/bin/env bash
# Renders one clip on a Slurm cluster: a job array of SEGMENTS renders, then
# a join that runs once all of them succeeded. Prints the two job ids.
#
#   bash examples/cluster/submit-segments.sh CLIP OUTPUT SEGMENTS [hyhost render options]
#
# hyhost must be on the nodes' PATH, and CLIP, OUTPUT and the parts folder
# (OUTPUT.parts/) on a file system every node sees. Pass --settings FILE (a
# file zorprefs export made) so that every node renders with the same
# settings; with lossless segments (--codec ffv1 --audio-codec flac) the
# joined video is the whole render's, frame for frame. Extra sbatch options
# (a partition, an account) go in SBATCH_* variables, e.g. SBATCH_PARTITION.
set -euo pipefail
if [ $# -lt 3 ] || [ "$1" = --help ]; then
  sed -n '2,13s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
clip=$1 out=$2 segments=$3
shift 3
[[ $segments =~ ^[1-9][0-9]*$ ]] || { echo "submit-segments: SEGMENTS must be a whole number above 0, not '$segments'" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
parts=$out.parts
mkdir -p "$parts"
array=$(sbatch --parsable --array=0-$((segments - 1)) --output="$parts/segment-%a.log" \
  "$here/render-segment.sbatch" "$clip" "$parts" "$@")
array=${array%%;*}
join=$(sbatch --parsable --dependency=afterok:"$array" --kill-on-invalid-dep=yes \
  --output="$parts/join.log" "$here/join-segments.sbatch" "$parts" "$out")
echo "segments: job $array ($segments tasks); join: job ${join%%;*}"

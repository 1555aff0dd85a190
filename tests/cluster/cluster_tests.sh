#!/usr/bin/env bash
# The cluster recipes as their users run them, checked frame for frame
# against one whole render of the same clip:
#
#   cluster_tests.sh slurm BUILD SOURCE      a one-node Slurm started here (munged,
#                                            slurmctld, slurmd), the job array of
#                                            examples/cluster and its dependent join
#   cluster_tests.sh parallel BUILD SOURCE   docs/hyhost.md's GNU parallel recipe, locally
#
# Exit status 77 is a skip, with the reason on standard error.
set -euo pipefail

mode=$1
build=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zorvane-cluster.XXXXXX")
chmod 755 "$work"
daemons=()
cleanup() {
  local pid
  if [ -n "${SLURM_CONF:-}" ] && [ -e "${SLURM_CONF}" ]; then
    scontrol shutdown >/dev/null 2>&1 || true
  fi
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*" >&2; exit 77; }

export PATH=$build/bin:$PATH
export XDG_CONFIG_HOME=$work/prefs
mkdir -p "$XDG_CONFIG_HOME"
zorprefs set --slider 1=80 --slider 3=20 --rect 0.2,0.7,0.25,0.8 >/dev/null
# The job carries its settings: every render below starts from an empty
# Preferences folder and takes them from the job's own file.
zorprefs export "$work/job.prefs" >/dev/null
export XDG_CONFIG_HOME=$work/empty-prefs
mkdir -p "$XDG_CONFIG_HOME"

# A clip of 60 frames with sound, and the whole render every recipe must equal.
hyhost render --frames 60 --size 192x108 -o "$work/clip.mp4" 2>/dev/null
lossless=(--settings "$work/job.prefs" --fade-in 10 --fade-out 10 --codec ffv1 --audio-codec flac)
hyhost render "$work/clip.mp4" "${lossless[@]}" -o "$work/whole.mkv" 2>/dev/null
video_sums() { ffmpeg -nostdin -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#'; }
video_sums "$work/whole.mkv" >"$work/whole.md5"
[ "$(wc -l <"$work/whole.md5")" -eq 60 ] || fail "the whole render holds $(wc -l <"$work/whole.md5") frames, not 60"

same_frames() {
  video_sums "$1" >"$work/joined.md5"
  cmp -s "$work/whole.md5" "$work/joined.md5" ||
    fail "$2: the joined video's frames differ from the whole render's:
$(diff "$work/whole.md5" "$work/joined.md5" | head -8)"
}

free_port() {
  local port
  for port in $(shuf -i 20000-40000 -n 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
  fail "no free port found"
}

slurm() {
  local tool
  for tool in munged slurmctld slurmd sbatch scontrol sinfo; do
    command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin command -v "$tool" >/dev/null ||
      skip "$tool is not installed (scripts/deps.sh installs slurm-wlm and munge)"
  done
  export PATH=$PATH:/usr/sbin
  [ "$(id -u)" -eq 0 ] || skip "a one-node Slurm of its own needs root here (slurmd runs jobs as their users)"

  # munge, with a key and a socket of this test's own.
  local m=$work/munge
  mkdir -p "$m"
  dd if=/dev/urandom of="$m/munge.key" bs=1024 count=1 status=none
  chmod 400 "$m/munge.key"
  munged --force --key-file="$m/munge.key" --socket="$m/munge.socket" --pid-file="$m/munged.pid" \
    --log-file="$m/munged.log" --seed-file="$m/munged.seed" ||
    fail "munged does not start: $(cat "$m/munged.log" 2>/dev/null)"
  for _ in $(seq 50); do [ -s "$m/munged.pid" ] && break; sleep 0.1; done
  daemons+=("$(cat "$m/munged.pid")")

  local s=$work/slurm node
  mkdir -p "$s/state" "$s/spool"
  node=$(hostname -s)
  cat >"$s/slurm.conf" <<CONF
ClusterName=zortest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
AuthInfo=socket=$m/munge.socket
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$s/state
SlurmdSpoolDir=$s/spool
SlurmctldPidFile=$s/slurmctld.pid
SlurmdPidFile=$s/slurmd.pid
SlurmctldLogFile=$s/slurmctld.log
SlurmdLogFile=$s/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=zortest Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$s/slurm.conf
  slurmctld -i || fail "slurmctld does not start: $(cat "$s/slurmctld.log" 2>/dev/null)"
  for _ in $(seq 50); do [ -s "$s/slurmctld.pid" ] && break; sleep 0.1; done
  daemons+=("$(cat "$s/slurmctld.pid")")
  slurmd || fail "slurmd does not start: $(cat "$s/slurmd.log" 2>/dev/null)"
  for _ in $(seq 50); do [ -s "$s/slurmd.pid" ] && break; sleep 0.1; done
  daemons+=("$(cat "$s/slurmd.pid")")
  local state=""
  for _ in $(seq 150); do
    state=$(sinfo -h -o %t 2>/dev/null | head -1)
    [ "$state" = idle ] && break
    sleep 0.2
  done
  [ "$state" = idle ] || fail "the Slurm node is '$state', not idle: $(tail -5 "$s/slurmd.log" 2>/dev/null)"

  # The recipe: 4 segments as a job array, the join after them.
  cd "$work"
  bash "$source/examples/cluster/submit-segments.sh" "$work/clip.mp4" "$work/joined.mkv" 4 \
    "${lossless[@]}" >"$work/submit.txt" || fail "submit-segments.sh failed: $(cat "$work/submit.txt")"
  local join
  join=$(sed -n 's/.*join: job \([0-9]*\).*/\1/p' "$work/submit.txt")
  [ -n "$join" ] || fail "submit-segments.sh named no join job: $(cat "$work/submit.txt")"
  for _ in $(seq 600); do
    [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
    sleep 0.2
  done
  [ -z "$(squeue -h -o %i)" ] || fail "the jobs did not finish: $(squeue)"
  [ "$(ls "$work/joined.mkv.parts"/part_*.mkv | wc -l)" -eq 4 ] ||
    fail "the array left $(ls "$work/joined.mkv.parts"/part_*.mkv 2>/dev/null | wc -l) segments, not 4: $(cat "$work/joined.mkv.parts"/*.log)"
  [ -s "$work/joined.mkv" ] || fail "the join wrote no video: $(cat "$work/joined.mkv.parts"/*.log)"
  same_frames "$work/joined.mkv" "Slurm"

  # A folder of clips, one array task each.
  mkdir -p "$work/in"
  cp "$work/clip.mp4" "$work/in/a.mp4"
  cp "$work/clip.mp4" "$work/in/b.mp4"
  sbatch --wait --array=0-1 --output="$work/folder-%a.log" "$source/examples/cluster/render-folder.sbatch" \
    "$work/in" "$work/out" --frames 5 >/dev/null || fail "render-folder.sbatch failed: $(cat "$work"/folder-*.log)"
  [ -s "$work/out/a.mp4" ] && [ -s "$work/out/b.mp4" ] || fail "render-folder.sbatch did not render both clips"
  echo "Slurm: 4 segments and their join equal the whole render; a folder of 2 clips rendered"
}

gnu_parallel() {
  command -v parallel >/dev/null || skip "GNU parallel is not installed (scripts/deps.sh installs it)"
  cd "$work"
  # docs/hyhost.md's recipe, on this machine instead of over ssh.
  frames=$(hyhost info clip.mp4 | sed -n 's/^ *frames: *\([0-9][0-9]*\).*/\1/p' | head -1)
  step=16
  for a in $(seq 0 $step $((frames - 1))); do
    b=$((a + step - 1)); [ $b -ge $((frames - 1)) ] && b=
    echo "$a:$b"
  done >ranges.txt
  parallel --will-cite -a ranges.txt hyhost render clip.mp4 "${lossless[@]}" --range {} -o part_{#}.mkv \
    2>"$work/parallel.log" || fail "the parallel renders failed: $(cat "$work/parallel.log")"
  seq 1 "$(wc -l <ranges.txt)" | sed "s/.*/file 'part_&.mkv'/" >parts.txt
  ffmpeg -nostdin -v error -f concat -safe 0 -i parts.txt -c copy joined.mkv
  same_frames "$work/joined.mkv" "GNU parallel"
  echo "GNU parallel: $(wc -l <ranges.txt) segments joined equal the whole render"
}

case $mode in
  slurm) slurm ;;
  parallel) gnu_parallel ;;
  *) echo "usage: cluster_tests.sh slurm|parallel BUILD SOURCE" >&2; exit 2 ;;
esac

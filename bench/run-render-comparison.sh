#!/usr/bin/env bash
# Whole renders, hyhost against the ffmpeg command line doing the same work:
# builds what the comparison needs with the default preset, runs it and
# prints the machine it ran on and the table of ratios. --quick runs one pair
# a case on 2 s clips (a minute or so); the full run takes a few minutes.
# Other arguments go to bench_render (for example --benchmark_filter=PNG);
# ZOR_BENCH_RUNS, ZOR_BENCH_SECONDS and ZOR_BENCH_DIR shape the runs
# (bench/render/bench_render.cpp), ZOR_JOBS the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
args=()
for a in "$@"; do
  if [ "$a" = --quick ]; then
    export ZOR_BENCH_RUNS="${ZOR_BENCH_RUNS:-1}" ZOR_BENCH_SECONDS="${ZOR_BENCH_SECONDS:-2}"
  else
    args+=("$a")
  fi
done
command -v ffmpeg >/dev/null || { echo "the comparison needs the ffmpeg command line (apt-get install ffmpeg)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "the comparison needs taskset (util-linux)" >&2; exit 1; }
# The build's output is kept and shown in full when it fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake --preset default && cmake --build --preset default -j "${ZOR_JOBS:-6}" --target bench_render; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "run-render-comparison: the build failed (above)" >&2
  exit 1
fi
echo "processor: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs usable; vector units: $(grep -o -w -E 'sse4_1|avx2|avx512bw|avx512vbmi' /proc/cpuinfo | sort -u | tr '\n' ' ')"
echo "memory: $(free -g | awk '/^Mem:/ {print $2 " GiB"}'); ffmpeg $(ffmpeg -version | sed -n '1s/^ffmpeg version \([^ ]*\).*/\1/p')"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
build/bin/bench_render ${args[@]+"${args[@]}"} || status=$?
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status

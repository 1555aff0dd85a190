#!/usr/bin/env bash
# Whole 1080p renders, hyhost against the ffmpeg command line doing the same
# work: builds what the comparison needs with the default preset, runs it and
# prints the table of ratios. Arguments go to bench_render (for example
# --benchmark_filter=PNG); ZOR_BENCH_RUNS, ZOR_BENCH_SECONDS and ZOR_BENCH_DIR
# shape the runs (bench/render/bench_render.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v ffmpeg >/dev/null || { echo "the comparison needs the ffmpeg command line (apt-get install ffmpeg)" >&2; exit 1; }
cmake --preset default >/dev/null
cmake --build --preset default -j "${ZOR_JOBS:-8}" --target bench_render >/dev/null
echo "processor: $(lscpu | sed -n 's/^Model name: *//p'); vector units: $(grep -o -w -E 'sse4_1|avx2|avx512bw|avx512vbmi' /proc/cpuinfo | sort -u | tr '\n' ' ')"
exec build/bin/bench_render "$@"

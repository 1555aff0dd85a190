#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset, clang) and runs each for
# its share of about a minute, starting from the seed corpus in fuzz/corpus.
# Fails when a target finds a crash; the input that did it is left in
# build-fuzz/findings/.
#
#   scripts/fuzz-short.sh            about 60 seconds in all
#   ZOR_FUZZ_SECONDS=3600 scripts/fuzz-short.sh    a longer run
set -euo pipefail
cd "$(dirname "$0")/.."

total=${ZOR_FUZZ_SECONDS:-60}
targets=(fuzz_resfile fuzz_save2config fuzz_layout)
per_target=$(( total / ${#targets[@]} ))
(( per_target > 0 )) || per_target=1

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${ZOR_JOBS:-4}" --target "${targets[@]}"

findings=build-fuzz/findings
mkdir -p "$findings"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for target in "${targets[@]}"; do
  seeds=fuzz/corpus/${target#fuzz_}
  corpus=$work/$target
  mkdir -p "$corpus"
  # The run's corpus is a scratch copy: the seeds in the tree stay as they are.
  cp "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "== $target: ${per_target}s ==" >&2
  # -close_fd_mask=2: the layout reader's message for every input it refuses
  # would fill the log and slow the run; libFuzzer's own report still comes.
  if ! build-fuzz/bin/"$target" -max_total_time="$per_target" -print_final_stats=1 -close_fd_mask=2 \
        -artifact_prefix="$findings/$target-" "$corpus" 2>"$work/$target.log"; then
    status=1
    tail -n 40 "$work/$target.log" >&2
    echo "$target found a fault; the input is in $findings/" >&2
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$work/$target.log" |
      sed "s/^/$target: /" >&2
  fi
done
exit $status

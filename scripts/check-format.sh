#!/usr/bin/env bash
# Fails when clang-format (with the repository's .clang-format) would change
# any C or C++ file that git tracks; --fix rewrites them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed (scripts/deps.sh installs it)" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! out=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  printf '%s\n' "$out" | grep -E '^[^ ].*: (error|warning):' | cut -d: -f1 | sort -u | sed 's/^/needs formatting: /' >&2
  echo "check-format: run 'bash scripts/check-format.sh --fix' (or git clang-format on your change)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted" >&2

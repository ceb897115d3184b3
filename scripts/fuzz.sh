#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a while: fuzz/corpus/<name>
# is read, what the run finds new goes to <build>/corpus/<name>, a crash to
# <build>/artifacts/ (and the script fails).
#   scripts/fuzz.sh [build-fuzz] [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
seconds=${2:-20}
status=0
mkdir -p "$build/artifacts"
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target"); name=${name#fuzz_}
  mkdir -p "$build/corpus/$name"
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0
           -artifact_prefix="$build/artifacts/$name-")
  [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
  echo "== $name ($seconds s)"
  if ! "$target" "${options[@]}" "$build/corpus/$name" "fuzz/corpus/$name" 2> "$build/$name.log"; then
    tail -40 "$build/$name.log"
    status=1
  else
    grep -E "^#[0-9]+ *DONE" "$build/$name.log" | tail -1 || true
  fi
done
exit $status

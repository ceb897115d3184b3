#!/usr/bin/env bash
# `make run` builds the application and what it loads at run time, and no
# test, benchmark, fuzz replayer or gallery; and it shows what it does from
# the start (its configure step is not silenced). make -n prints the commands
# without running them; ninja lists what the named targets would build.
set -euo pipefail
source_dir=$1
build_dir=$2

plan=$(make -n -s -C "$source_dir" run JOBS=1)
if grep -E 'cmake --preset.*>[[:space:]]*/dev/null' <<<"$plan"; then
  echo "make run hides the configure step's output"
  exit 1
fi
build=$(grep -E '^cmake --build ' <<<"$plan") || { echo "make run builds nothing: $plan"; exit 1; }
targets=$(sed -n 's/.*--target \(.*\)$/\1/p' <<<"$build")
if [[ -z $targets ]]; then
  echo "make run builds every target: $build"
  exit 1
fi
# shellcheck disable=SC2086 # the targets are words
extra=$(ninja -C "$build_dir" -t commands $targets | grep -E '(^|[ /])(tests|bench|fuzz)/|velmora-gallery|/gallery/' | head -5 || true)
if [[ -n $extra ]]; then
  echo "make run ($targets) builds more than the application:"
  echo "$extra"
  exit 1
fi

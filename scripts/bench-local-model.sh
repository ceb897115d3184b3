#!/usr/bin/env bash
# The local model client beside llama.cpp's own llama-bench, built from the
# same source with the same options, on the same GGUF file, in one run.
#
#   scripts/bench-local-model.sh [MODEL.gguf] [THREADS]
#
# Without a model it writes a random-weight one of about 120 M parameters in
# a llama shape with a 152 k vocabulary (build/bench/models/), since only
# Debian's and npm's registries are reachable here and neither ships weights.
# Throughput of random weights is that of any model of the same shape.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build-llama.sh --bench >/dev/null
root=$(cat third_party/llama.cpp/.root)
model=${1:-}
threads=${2:-$(nproc)}
if [[ -z "$model" ]]; then
  model=build/bench/models/random-120m-q8_0.gguf
  if [[ ! -f "$model" ]]; then
    mkdir -p build/bench/models
    PYTHONPATH=$root/src/gguf-py /usr/bin/python3 scripts/make-gguf.py \
      --vocab "$root/src/models/ggml-vocab-qwen2.gguf" --embd 512 --layers 12 --heads 8 --ff 1536 --ctx 4096 \
      --tied --model random="$model"
  fi
fi
cmake --build build --target bench_local_model >/dev/null
gen=128
echo "== Velmora (threads $threads)"
out=$(build/bench/bench_local_model "$model" --threads "$threads" --prompt 512 --gen $gen --reps 5 2>/dev/null)
echo "$out"
prompt=$(sed -n 's/.*prompt \([0-9]*\) tokens.*/\1/p' <<<"$out" | head -1)
echo "== llama-bench (threads $threads): prompt of $prompt tokens, then $gen tokens after it"
"$root/build/bin/llama-bench" -m "$model" -t "$threads" -p "$prompt" -n 0 -r 5 2>/dev/null | grep -E '^\| (model|llama)'
"$root/build/bin/llama-bench" -m "$model" -t "$threads" -p 0 -n $gen -d "$prompt" -r 5 2>/dev/null | grep -E '^\| llama'

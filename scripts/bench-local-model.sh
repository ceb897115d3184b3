#!/usr/bin/env bash
# The local model client beside llama.cpp's own llama-bench, built from the
# same source with the same options, on the same GGUF file.
#
#   scripts/bench-local-model.sh [MODEL.gguf] [THREADS] [ROUNDS]
#
# The two run in turns, ROUNDS times (default 5), so that other work on the
# machine weighs on both alike; each round prints its figures, its ratios and
# the load average, and the end gives the medians and the best repetitions
# of all rounds (the least disturbed by other work).
#
#   prompt      ours: the whole prompt step the user waits for (chat template,
#               tokens and evaluation), and the evaluation alone; llama-bench:
#               pp of the same number of tokens
#   generation  ours: tokens after the first, with sampling and text;
#               llama-bench: tg after a prompt of that length (-d)
#   first text  ours: from the request to the first reply text through the
#               client, with the model cached; llama.cpp: the prompt and one
#               generated token (llama-bench -pg P,1)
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
rounds=${3:-5}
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
reps=5
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

ours() {
  build/bench/bench_local_model "$model" --threads "$threads" --prompt 512 --gen $gen --reps $reps 2>/dev/null \
    >"$out/ours-$1.txt"
}
theirs() {
  local prompt
  prompt=$(sed -n 's/^result prompt_tokens=\([0-9]*\).*/\1/p' "$out/ours-1.txt")
  "$root/build/bin/llama-bench" -m "$model" -t "$threads" -p "$prompt" -n 0 -pg "$prompt,1" -r $reps -o json \
    2>/dev/null >"$out/pp-$1.json"
  "$root/build/bin/llama-bench" -m "$model" -t "$threads" -p 0 -n $gen -d "$prompt" -r $reps -o json \
    2>/dev/null >"$out/tg-$1.json"
}

echo "model $model, threads $threads, $rounds rounds of $reps repetitions each"
# Odd rounds start with ours (the first also finds the prompt's length in
# tokens), even rounds with llama-bench.
for ((r = 1; r <= rounds; r++)); do
  cut -d' ' -f1 /proc/loadavg >"$out/load-$r.txt"
  if ((r % 2)); then ours "$r"; theirs "$r"; else theirs "$r"; ours "$r"; fi
  cut -d' ' -f1 /proc/loadavg >>"$out/load-$r.txt"
done

/usr/bin/python3 - "$out" "$rounds" <<'EOF'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
rows, best = [], []
for r in range(1, rounds + 1):
    line = [l for l in open(f"{out}/ours-{r}.txt") if l.startswith("result ")][0]
    ours = {k: float(v) for k, v in (kv.split("=") for kv in line.split()[1:])}
    pp = json.load(open(f"{out}/pp-{r}.json"))
    tg = json.load(open(f"{out}/tg-{r}.json"))
    prompt = int(ours["prompt_tokens"])
    lpp = next(t for t in pp if t["n_prompt"] == prompt and t["n_gen"] == 0)
    lpg = next(t for t in pp if t["n_prompt"] == prompt and t["n_gen"] == 1)
    ltg = next(t for t in tg if t["n_gen"] > 0)
    load = " → ".join(open(f"{out}/load-{r}.txt").read().split())
    rows.append(dict(
        load=load,
        pp_all=prompt * 1e3 / ours["prefill_ms"], pp_eval=prompt * 1e3 / ours["evaluation_ms"],
        pp_llama=lpp["avg_ts"], tg=ours["tg"], tg_llama=ltg["avg_ts"],
        ttft=ours["ttft_ms"], ttft_llama=lpg["avg_ns"] / 1e6,
        template=ours["template_ms"], tokenize=ours["tokenize_ms"], sampling=ours["sampling_us"]))
    best.append(dict(
        pp_all=prompt * 1e3 / ours["best_prefill_ms"], pp_eval=prompt * 1e3 / ours["best_evaluation_ms"],
        pp_llama=max(lpp["samples_ts"]), tg=ours["best_tg"], tg_llama=max(ltg["samples_ts"]),
        ttft=ours["best_ttft_ms"], ttft_llama=min(lpg["samples_ns"]) / 1e6))

def ratios(d):
    for k in ("pp_all", "pp_eval", "tg"):
        d[k + "_ratio"] = d[k] / d[k.split("_")[0] + "_llama"]
    d["ttft_ratio"] = d["ttft"] / d["ttft_llama"]
    return d

for d in rows:
    ratios(d)
print(f"prompt of {prompt} tokens, then {json.load(open(f'{out}/tg-1.json'))[0]['n_gen']} generated;"
      " tokens/s, and ms to the first text; ours: the median repetition, llama-bench: the mean")
head = ("round", "load 1 min", "prompt all", "eval only", "llama pp", "all %", "eval %",
        "gen", "llama tg", "gen %", "1st text ms", "llama ms", "ratio")
print("%6s %13s %10s %10s %10s %6s %6s %8s %8s %6s %11s %9s %6s" % head)
def line(name, d):
    print("%6s %13s %10.1f %10.1f %10.1f %6.1f %6.1f %8.1f %8.1f %6.1f %11.2f %9.2f %6.2f" % (
        name, d.get("load", ""), d["pp_all"], d["pp_eval"], d["pp_llama"], 100 * d["pp_all_ratio"],
        100 * d["pp_eval_ratio"], d["tg"], d["tg_llama"], 100 * d["tg_ratio"], d["ttft"], d["ttft_llama"],
        d["ttft_ratio"]))
for i, d in enumerate(rows):
    line(str(i + 1), d)
line("median", {k: statistics.median(d[k] for d in rows) for k in rows[0] if k != "load"})
# The fastest repetition of all rounds on each side: the least disturbed.
top = {k: (min if k.startswith("ttft") else max)(d[k] for d in best) for k in best[0]}
line("best", ratios(top))
med = {k: statistics.median(d[k] for d in rows) for k in ("template", "tokenize", "sampling")}
print("ours, median: template %.2f ms, tokens %.2f ms, sampling %.0f us/token" % (
    med["template"], med["tokenize"], med["sampling"]))
print("ratios, worst round: prompt all %.1f %%, eval %.1f %%, generation %.1f %%, first text %.2f×" % (
    100 * min(d["pp_all_ratio"] for d in rows), 100 * min(d["pp_eval_ratio"] for d in rows),
    100 * min(d["tg_ratio"] for d in rows), max(d["ttft_ratio"] for d in rows)))
EOF

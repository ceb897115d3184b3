#!/usr/bin/env python3
"""Writes small llama-shaped GGUF models for Velmora's tests and benchmarks.

Needs the gguf package of the pinned llama.cpp source (PYTHONPATH=<src>/gguf-py)
and numpy. The vocabulary and tokenizer come from a vocabulary-only GGUF of the
same source (models/ggml-vocab-qwen2.gguf), with "<think>" and "</think>" added
as single tokens, as reasoning models have them. The chat template honours
`enable_thinking`: on, the prompt ends inside an open "<think>" block; off, it
ends after an empty one.

Kinds:
  chat      a scripted reply: the weights make the model a lookup from the
            last token to the next, so greedy and low-temperature generation
            are exact. After "<think>" it writes "Let me think</think>Hello
            there!", after anything else "Hello there!", then ends the turn.
  endless   the same, but "Hello there!" repeats without end.
  random    random weights in the given shape, for throughput measurements.
"""

import argparse
import sys

import numpy as np
import gguf

TEMPLATE = (
    "{%- for message in messages -%}"
    "{{- '<|im_start|>' + message['role'] + '\\n' + message['content'] + '<|im_end|>\\n' -}}"
    "{%- endfor -%}"
    "{%- if add_generation_prompt -%}"
    "{{- '<|im_start|>assistant\\n' -}}"
    "{%- if enable_thinking is defined and enable_thinking -%}{{- '<think>' -}}"
    "{%- else -%}{{- '<think>\\n\\n</think>\\n\\n' -}}{%- endif -%}"
    "{%- endif -%}"
)

THINK, END_THINK = 151667, 151668  # where reasoning models keep them
IM_END = 151645


def read_vocab(path):
    r = gguf.GGUFReader(path)
    f = r.fields
    tokens = [bytes(f["tokenizer.ggml.tokens"].parts[i]) for i in f["tokenizer.ggml.tokens"].data]
    types = [int(f["tokenizer.ggml.token_type"].parts[i][0]) for i in f["tokenizer.ggml.token_type"].data]
    merges = [bytes(f["tokenizer.ggml.merges"].parts[i]) for i in f["tokenizer.ggml.merges"].data]
    model = bytes(f["tokenizer.ggml.model"].parts[-1]).decode()
    pre = bytes(f["tokenizer.ggml.pre"].parts[-1]).decode()
    tokens[THINK], tokens[END_THINK] = b"<think>", b"</think>"
    types[THINK] = types[END_THINK] = int(gguf.TokenType.USER_DEFINED)
    return tokens, types, merges, model, pre


def token_id(tokens, text):
    # Byte-level BPE spells a leading space as "\u0120".
    key = text.replace(" ", "\u0120").encode()
    return tokens.index(key)


def scripted_weights(tokens, n_embd, endless):
    """Embeddings and output rows that make next = successor(last)."""
    think = ["Let", " me", " think"]
    reply = ["Hello", " there", "!"]
    t = {s: token_id(tokens, s) for s in think + reply}
    successor = {THINK: t["Let"], t["Let"]: t[" me"], t[" me"]: t[" think"], t[" think"]: END_THINK,
                 END_THINK: t["Hello"], t["Hello"]: t[" there"], t[" there"]: t["!"],
                 t["!"]: t["Hello"] if endless else IM_END}
    other = n_embd - 1  # the direction of every token not in the script
    dims = {tok: i for i, tok in enumerate(successor)}
    assert len(dims) < other
    n_vocab = len(tokens)
    embd = np.zeros((n_vocab, n_embd), dtype=np.float32)
    embd[:, other] = 1.0
    for tok, i in dims.items():
        embd[tok, :] = 0.0
        embd[tok, i] = 1.0
    out = np.zeros((n_vocab, n_embd), dtype=np.float32)
    # A wide margin keeps sampling exact at ordinary temperatures.
    for tok, nxt in successor.items():
        out[nxt, dims[tok]] = 10.0
    out[t["Hello"], other] = 10.0
    return embd, out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vocab", required=True)
    p.add_argument("--model", action="append", required=True, metavar="KIND=PATH",
                   help="a model to write: chat, endless or random, and its file; may repeat")
    p.add_argument("--embd", type=int, default=32)
    p.add_argument("--layers", type=int, default=2)
    p.add_argument("--heads", type=int, default=2)
    p.add_argument("--ff", type=int, default=64)
    p.add_argument("--ctx", type=int, default=4096)
    p.add_argument("--type", choices=["f16", "q8_0", "q4_0"], default="q8_0")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--tied", action="store_true", help="no output matrix: the embeddings serve as one")
    a = p.parse_args()

    vocab = read_vocab(a.vocab)
    for spec in a.model:
        kind, _, path = spec.partition("=")
        if kind not in ("chat", "endless", "random") or not path:
            p.error(f"bad --model {spec}")
        write(a, vocab, kind, path)


def write(a, vocab, kind, path):
    tokens, types, merges, model, pre = vocab
    rng = np.random.default_rng(a.seed)
    qtype = {"f16": gguf.GGMLQuantizationType.F16, "q8_0": gguf.GGMLQuantizationType.Q8_0,
             "q4_0": gguf.GGMLQuantizationType.Q4_0}[a.type]
    ftype = {"f16": gguf.LlamaFileType.MOSTLY_F16, "q8_0": gguf.LlamaFileType.MOSTLY_Q8_0,
             "q4_0": gguf.LlamaFileType.MOSTLY_Q4_0}[a.type]

    w = gguf.GGUFWriter(path, "llama")
    w.add_name(f"velmora-{kind}")
    w.add_context_length(a.ctx)
    w.add_embedding_length(a.embd)
    w.add_block_count(a.layers)
    w.add_feed_forward_length(a.ff)
    w.add_head_count(a.heads)
    w.add_head_count_kv(a.heads)
    w.add_rope_dimension_count(a.embd // a.heads)
    w.add_rope_freq_base(10000.0)
    w.add_layer_norm_rms_eps(1e-6)
    w.add_vocab_size(len(tokens))
    w.add_file_type(ftype)
    w.add_tokenizer_model(model)
    w.add_tokenizer_pre(pre)
    w.add_token_list(tokens)
    w.add_token_types(types)
    w.add_token_merges(merges)
    w.add_bos_token_id(151643)
    w.add_eos_token_id(IM_END)
    w.add_pad_token_id(151643)
    w.add_add_bos_token(False)
    w.add_chat_template(TEMPLATE)

    def tensor(name, data):
        data = data.astype(np.float32)
        if data.ndim == 1:
            w.add_tensor(name, data)
            return
        q = gguf.quants.quantize(data, qtype)
        w.add_tensor(name, q, raw_shape=q.shape, raw_dtype=qtype)

    n_vocab = len(tokens)
    if kind == "random":
        embd = rng.normal(0, 0.02, (n_vocab, a.embd))
        out = None if a.tied else rng.normal(0, 0.02, (n_vocab, a.embd))
        scale = 0.02
    else:
        embd, out = scripted_weights(tokens, a.embd, kind == "endless")
        scale = 0.02  # small: the layers compute, but leave the lookup intact
    tensor("token_embd.weight", embd)
    tensor("output_norm.weight", np.ones(a.embd))
    if not (kind == "random" and a.tied):
        tensor("output.weight", out)
    for i in range(a.layers):
        b = f"blk.{i}."
        tensor(b + "attn_norm.weight", np.ones(a.embd))
        for n in ("attn_q", "attn_k", "attn_v", "attn_output"):
            tensor(b + n + ".weight", rng.normal(0, scale, (a.embd, a.embd)))
        tensor(b + "ffn_norm.weight", np.ones(a.embd))
        tensor(b + "ffn_gate.weight", rng.normal(0, scale, (a.ff, a.embd)))
        tensor(b + "ffn_up.weight", rng.normal(0, scale, (a.ff, a.embd)))
        tensor(b + "ffn_down.weight", rng.normal(0, scale, (a.embd, a.ff)))

    w.write_header_to_file()
    w.write_kv_data_to_file()
    w.write_tensors_to_file()
    w.close()


if __name__ == "__main__":
    sys.exit(main())

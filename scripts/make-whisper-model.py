#!/usr/bin/env python3
"""Writes a ggml whisper model file with random weights in a real architecture,
for Velmora's speech tests and benchmarks. The text it recognizes is nonsense,
but loading, encoding, decoding, streaming and cancellation are whisper.cpp's
own, at the cost of the real shape.

  make-whisper-model.py OUT [--shape tiny|base|test] [--seed N]

Shapes: base and tiny are the published multilingual sizes; test is a small
one for unit tests (tiny's four layers, 64 wide, the full vocabulary). Needs numpy.
"""

import argparse
import struct

import numpy as np

SHAPES = {
    # audio state, heads, layers (encoder = decoder)
    "base": (512, 8, 6),
    "tiny": (384, 6, 4),
    "test": (64, 2, 4),
}
N_VOCAB = 51865          # multilingual: whisper adds the special tokens itself
N_TEXT_TOKENS = 50257    # the byte-pair tokens the file lists
N_AUDIO_CTX = 1500
N_TEXT_CTX = 448
N_MELS = 80
N_FFT = 201


def mel_filters():
    """A triangular mel filterbank of 80 bands over the 201 FFT bins at 16 kHz."""
    def hz_to_mel(f):
        return 2595.0 * np.log10(1.0 + f / 700.0)

    def mel_to_hz(m):
        return 700.0 * (10 ** (m / 2595.0) - 1.0)

    freqs = np.linspace(0, 8000, N_FFT)
    points = mel_to_hz(np.linspace(hz_to_mel(0), hz_to_mel(8000), N_MELS + 2))
    bank = np.zeros((N_MELS, N_FFT), dtype=np.float32)
    for i in range(N_MELS):
        lo, mid, hi = points[i], points[i + 1], points[i + 2]
        up = (freqs - lo) / max(mid - lo, 1e-6)
        down = (hi - freqs) / max(hi - mid, 1e-6)
        bank[i] = np.maximum(0, np.minimum(up, down)) * 2.0 / max(hi - lo, 1e-6)
    return bank


def tensors(state, layers, rng):
    def w(*shape):
        return (rng.standard_normal(shape) * 0.02).astype(np.float32)

    def ones(n):
        return np.ones(n, dtype=np.float32)

    def zeros(*shape):
        return np.zeros(shape, dtype=np.float32)

    out = [
        ("encoder.positional_embedding", w(N_AUDIO_CTX, state)),
        ("encoder.conv1.weight", w(state, N_MELS, 3)),
        ("encoder.conv1.bias", zeros(state, 1)),
        ("encoder.conv2.weight", w(state, state, 3)),
        ("encoder.conv2.bias", zeros(state, 1)),
    ]

    def block(prefix, cross):
        parts = [("attn_ln", None), ("attn", None)]
        if cross:
            parts += [("cross_attn_ln", None), ("cross_attn", None)]
        items = []
        for name, _ in parts:
            if name.endswith("_ln"):
                items += [(f"{prefix}.{name}.weight", ones(state)), (f"{prefix}.{name}.bias", zeros(state))]
            else:
                items += [
                    (f"{prefix}.{name}.query.weight", w(state, state)),
                    (f"{prefix}.{name}.query.bias", zeros(state)),
                    (f"{prefix}.{name}.key.weight", w(state, state)),
                    (f"{prefix}.{name}.value.weight", w(state, state)),
                    (f"{prefix}.{name}.value.bias", zeros(state)),
                    (f"{prefix}.{name}.out.weight", w(state, state)),
                    (f"{prefix}.{name}.out.bias", zeros(state)),
                ]
        items += [
            (f"{prefix}.mlp_ln.weight", ones(state)),
            (f"{prefix}.mlp_ln.bias", zeros(state)),
            (f"{prefix}.mlp.0.weight", w(4 * state, state)),
            (f"{prefix}.mlp.0.bias", zeros(4 * state)),
            (f"{prefix}.mlp.2.weight", w(state, 4 * state)),
            (f"{prefix}.mlp.2.bias", zeros(state)),
        ]
        return items

    for i in range(layers):
        out += block(f"encoder.blocks.{i}", False)
    out += [("encoder.ln_post.weight", ones(state)), ("encoder.ln_post.bias", zeros(state))]
    out += [
        ("decoder.positional_embedding", w(N_TEXT_CTX, state)),
        ("decoder.token_embedding.weight", w(N_VOCAB, state)),
    ]
    for i in range(layers):
        out += block(f"decoder.blocks.{i}", True)
    out += [("decoder.ln.weight", ones(state)), ("decoder.ln.bias", zeros(state))]
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--shape", choices=sorted(SHAPES), default="test")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    state, heads, layers = SHAPES[args.shape]
    rng = np.random.default_rng(args.seed)

    with open(args.out, "wb") as f:
        f.write(struct.pack("i", 0x67676D6C))
        f.write(struct.pack("11i", N_VOCAB, N_AUDIO_CTX, state, heads, layers, N_TEXT_CTX, state, heads, layers,
                            N_MELS, 1))
        filters = mel_filters()
        f.write(struct.pack("ii", N_MELS, N_FFT))
        f.write(filters.astype("<f4").tobytes())
        f.write(struct.pack("i", N_TEXT_TOKENS))
        # The printable ASCII characters (whisper suppresses " " by name), then
        # made-up words.
        for i in range(N_TEXT_TOKENS):
            token = bytes([32 + i]) if i < 95 else f" w{i}".encode()
            f.write(struct.pack("i", len(token)))
            f.write(token)
        for name, data in tensors(state, layers, rng):
            small = data.ndim < 2 or name in ("encoder.conv1.bias", "encoder.conv2.bias",
                                              "encoder.positional_embedding", "decoder.positional_embedding")
            ftype = 0 if small else 1
            stored = data.astype("<f4" if small else "<f2")
            encoded = name.encode()
            f.write(struct.pack("iii", data.ndim, len(encoded), ftype))
            for dim in reversed(data.shape):
                f.write(struct.pack("i", dim))
            f.write(encoded)
            f.write(stored.tobytes())


if __name__ == "__main__":
    main()

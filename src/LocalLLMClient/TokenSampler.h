#pragma once

// Chooses the next token from a model's output scores (logits), at the
// request's temperature and with no other filter: the likeliest token at
// temperature 0 or below, otherwise a draw from softmax(logits / temperature)
// over the whole vocabulary.
//
// It runs once per generated token over every entry of the vocabulary
// (150,000 for many models), so it is written for speed: one vectorised pass
// that takes, block by block, the block's largest score and the sum of its
// weights against it, then a short search for the drawn token in its block.
// The vector code is chosen at run time for the processor (AVX-512, AVX2 with
// FMA, or plain x86-64).

#include <cstdint>
#include <random>
#include <vector>

namespace velmora {

class TokenSampler {
public:
    TokenSampler(double temperature, std::uint32_t seed);

    int sample(const float *logits, int count);

    // e^x for x <= 0, within a few units in the last place (0 below -87).
    static float expNegative(float x);

private:
    float m_inverseTemperature; // 0: always the likeliest
    std::mt19937 m_random;
    std::vector<float> m_blockTops;
    std::vector<float> m_blockSums;
    std::vector<float> m_blockFactors;
};

} // namespace velmora

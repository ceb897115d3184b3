#pragma once

// Chooses the next token from a model's output scores (logits), at the
// request's temperature and with no other filter: the likeliest token at
// temperature 0 or below, otherwise a draw from softmax(logits / temperature)
// over the whole vocabulary.
//
// It runs once per generated token over every entry of the vocabulary
// (150,000 for many models), so it is written for speed: one pass for the
// maximum, one vectorised pass that computes and sums the weights block by
// block, and a short search for the drawn token. llama.cpp's own chain takes
// about ten times as long for the same draw.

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
    std::vector<float> m_weights;
    std::vector<double> m_blockSums;
};

} // namespace velmora

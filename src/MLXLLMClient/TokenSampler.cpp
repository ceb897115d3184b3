#include "MLXLLMClient/TokenSampler.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace velmora {

namespace {

constexpr int kBlock = 256;

// Written so that the compiler vectorises the loops that call it: the
// exponent goes into the float's bits, the rest is a polynomial on the
// reduced argument.
inline float expNegativeInline(float x)
{
    x = x < -87.0f ? -87.0f : x;
    // Round to nearest by the float's own rounding: adding 1.5 * 2^23 leaves
    // no fraction bits (vectorises without SSE4's rounding instruction).
    const float k = (x * 1.44269504088896341f + 12582912.0f) - 12582912.0f; // x / ln 2, rounded
    // r = x - k ln 2, with ln 2 split in two for precision.
    float r = x - k * 0.693359375f;
    r = r + k * 2.12194440e-4f;
    // e^r on [-ln2/2, ln2/2] (Cephes' coefficients).
    float p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    p = p * r * r + r + 1.0f;
    return p * std::bit_cast<float>((std::int32_t(k) + 127) << 23);
}

#if defined(__x86_64__) && !defined(__clang__)
#define VELMORA_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELMORA_CLONES
#endif

VELMORA_CLONES float maximum(const float *__restrict v, int n)
{
    float m = -std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i)
        m = v[i] > m ? v[i] : m;
    return m;
}

// The weights e^((v - top) * scale) of one block, written to w; returns their sum.
VELMORA_CLONES float weighBlock(const float *__restrict v, float *__restrict w, int n, float top, float scale)
{
    for (int i = 0; i < n; ++i)
        w[i] = expNegativeInline((v[i] - top) * scale);
    float lanes[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        for (int j = 0; j < 8; ++j)
            lanes[j] += w[i + j];
    }
    float sum = 0;
    for (; i < n; ++i)
        sum += w[i];
    for (float lane : lanes)
        sum += lane;
    return sum;
}

} // namespace

TokenSampler::TokenSampler(double temperature, std::uint32_t seed)
    : m_inverseTemperature(temperature > 0 ? float(1.0 / temperature) : 0.0f)
    , m_random(seed)
{
}

float TokenSampler::expNegative(float x)
{
    return expNegativeInline(x);
}

int TokenSampler::sample(const float *logits, int count)
{
    if (count <= 1)
        return 0;
    const float top = maximum(logits, count);
    if (m_inverseTemperature <= 0)
        return int(std::find(logits, logits + count, top) - logits);

    m_weights.resize(std::size_t(count));
    const int blocks = (count + kBlock - 1) / kBlock;
    m_blockSums.resize(std::size_t(blocks));
    double total = 0;
    for (int b = 0; b < blocks; ++b) {
        const int start = b * kBlock;
        const int n = std::min(kBlock, count - start);
        m_blockSums[std::size_t(b)] = weighBlock(logits + start, m_weights.data() + start, n, top, m_inverseTemperature);
        total += m_blockSums[std::size_t(b)];
    }

    double target = std::uniform_real_distribution<double>(0.0, 1.0)(m_random) * total;
    int last = 0;
    for (int b = 0; b < blocks; ++b) {
        const double blockSum = m_blockSums[std::size_t(b)];
        const int start = b * kBlock;
        const int n = std::min(kBlock, count - start);
        if (blockSum <= 0)
            continue;
        if (target >= blockSum && b + 1 < blocks) {
            target -= blockSum;
            last = start + n - 1;
            continue;
        }
        double running = 0;
        for (int i = 0; i < n; ++i) {
            const float w = m_weights[std::size_t(start + i)];
            if (w <= 0)
                continue;
            running += w;
            last = start + i;
            if (running > target)
                return start + i;
        }
        target -= running;
    }
    // Rounding left the draw past the end: the last token with weight.
    return last;
}

} // namespace velmora

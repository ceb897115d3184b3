#include "LocalLLMClient/TokenSampler.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace velmora {

namespace {

constexpr int kBlock = 512;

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
#define VELMORA_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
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

// The largest score of one block, and the sum of e^((v - largest) * scale)
// over the block. The block is in the first-level cache after the maximum,
// so the scores are read from memory once and no weight is stored.
VELMORA_CLONES float weighBlock(const float *__restrict v, int n, float scale, float *top)
{
    const float m = maximum(v, n);
    *top = m;
    const float offset = m * scale;
    float lanes[16] = {};
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        for (int j = 0; j < 16; ++j)
            lanes[j] += expNegativeInline(v[i + j] * scale - offset);
    }
    float sum = 0;
    for (; i < n; ++i)
        sum += expNegativeInline(v[i] * scale - offset);
    for (float lane : lanes)
        sum += lane;
    return sum;
}

// The token of the block where the running sum of the weights weighBlock()
// added passes target, or -1 when rounding left it short.
VELMORA_CLONES int pickInBlock(const float *__restrict v, int n, float scale, float top, double target)
{
    const float offset = top * scale;
    double running = 0;
    for (int i = 0; i < n; ++i) {
        running += expNegativeInline(v[i] * scale - offset);
        if (running > target)
            return i;
    }
    return -1;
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
    if (m_inverseTemperature <= 0)
        return int(std::find(logits, logits + count, maximum(logits, count)) - logits);

    // Each block's weights are summed against its own largest score, then
    // the sums are brought to the largest score of all: one pass over the
    // scores, in the first-level cache a block at a time.
    const float scale = m_inverseTemperature;
    const int blocks = (count + kBlock - 1) / kBlock;
    m_blockTops.resize(std::size_t(blocks));
    m_blockSums.resize(std::size_t(blocks));
    m_blockFactors.resize(std::size_t(blocks));
    for (int b = 0; b < blocks; ++b) {
        const int start = b * kBlock;
        m_blockSums[std::size_t(b)] =
            weighBlock(logits + start, std::min(kBlock, count - start), scale, &m_blockTops[std::size_t(b)]);
    }
    const float top = *std::max_element(m_blockTops.begin(), m_blockTops.end());
    double total = 0;
    for (std::size_t b = 0; b < std::size_t(blocks); ++b) {
        m_blockFactors[b] = expNegativeInline((m_blockTops[b] - top) * scale);
        total += double(m_blockSums[b]) * double(m_blockFactors[b]);
    }

    double target = std::uniform_real_distribution<double>(0.0, 1.0)(m_random) * total;
    for (int b = 0; b < blocks; ++b) {
        const std::size_t at = std::size_t(b);
        const double blockSum = double(m_blockSums[at]) * double(m_blockFactors[at]);
        const int start = b * kBlock;
        const int n = std::min(kBlock, count - start);
        if (target >= blockSum && b + 1 < blocks) {
            target -= blockSum;
            continue;
        }
        const int i = pickInBlock(logits + start, n, scale, m_blockTops[at], target / double(m_blockFactors[at]));
        if (i >= 0)
            return start + i;
        // Rounding: the draw lies past this block's recomputed weights.
        if (b + 1 == blocks)
            return start + n - 1;
        target = std::max(0.0, target - blockSum);
    }
    return count - 1;
}

} // namespace velmora

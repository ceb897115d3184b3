#include "LocalLLMClient/TokenSampler.h"
#include "LocalLLMClient/Utf8Carry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace velmora;

namespace {

TEST(TokenSampler, ExponentialIsAccurateOverTheWholeRange)
{
    double worst = 0;
    for (float x = -87.0f; x <= 0.0f; x += 0.001f)
        worst = std::max(worst, std::abs(double(TokenSampler::expNegative(x)) / std::exp(double(x)) - 1));
    EXPECT_LT(worst, 5e-7);
    EXPECT_EQ(TokenSampler::expNegative(0.0f), 1.0f);
    EXPECT_LT(TokenSampler::expNegative(-1000.0f), 1e-37f);
}

TEST(TokenSampler, TemperatureZeroTakesTheLikeliestToken)
{
    std::vector<float> logits(1000, -5.0f);
    logits[700] = 3.0f;
    logits[900] = 3.0f;
    TokenSampler greedy(0.0, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(greedy.sample(logits.data(), int(logits.size())), 700);
}

// Draws follow softmax(logits / T) over a vocabulary of several blocks, with
// the likely tokens in different blocks.
TEST(TokenSampler, DrawsFollowTheSoftmaxAtTheTemperature)
{
    struct Case {
        double temperature;
        std::vector<double> expected; // of tokens 5, 600 and 1400
    };
    const std::vector<Case> cases = {
        {1.0, {1.0 / 7, 2.0 / 7, 4.0 / 7}},
        {0.5, {1.0 / 21, 4.0 / 21, 16.0 / 21}},
    };
    std::vector<float> logits(1500, -200.0f);
    logits[5] = 0.0f;
    logits[600] = float(std::log(2.0));
    logits[1400] = float(std::log(4.0));
    for (const Case &c : cases) {
        TokenSampler sampler(c.temperature, 7);
        std::vector<int> counts(3);
        const int draws = 70000;
        for (int i = 0; i < draws; ++i) {
            const int token = sampler.sample(logits.data(), int(logits.size()));
            ASSERT_TRUE(token == 5 || token == 600 || token == 1400) << token;
            ++counts[token == 5 ? 0 : token == 600 ? 1 : 2];
        }
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(double(counts[k]) / draws, c.expected[k], 0.01) << "temperature " << c.temperature;
    }

    // Equal scores over blocks and a short last block: every token as likely,
    // the last ones too.
    std::vector<float> flat(1100, 1.5f);
    TokenSampler sampler(0.7, 3);
    int tail = 0;
    const int draws = 40000;
    for (int i = 0; i < draws; ++i) {
        const int token = sampler.sample(flat.data(), int(flat.size()));
        ASSERT_TRUE(token >= 0 && token < 1100) << token;
        tail += token >= 1024;
    }
    EXPECT_NEAR(double(tail) / draws, 76.0 / 1100, 0.006);
}

TEST(Utf8Carry, HandsOnWholeCharactersOnly)
{
    const QByteArray text = QStringLiteral("aé€😀").toUtf8(); // 1, 2, 3 and 4 bytes
    // Cut after every byte: each character comes out once it is whole.
    Utf8Carry carry;
    QString out;
    QStringList pieces;
    for (char byte : text) {
        const QString piece = carry.take(&byte, 1);
        pieces.append(piece);
        out += piece;
    }
    EXPECT_EQ(out, QStringLiteral("aé€😀"));
    EXPECT_EQ(pieces, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("é"), QString(), QString(),
                                   QStringLiteral("€"), QString(), QString(), QString(), QStringLiteral("😀")}));
    EXPECT_TRUE(carry.flush().isEmpty());

    // A tail that never completes is given up at the end.
    const char cut[] = {'o', 'k', char(0xE2), char(0x82)};
    EXPECT_EQ(carry.take(cut, sizeof cut), QStringLiteral("ok"));
    EXPECT_EQ(carry.flush(), QString::fromUtf8(cut + 2, 2)); // replacement characters
    // A stray continuation byte does not hold anything back.
    const char stray[] = {char(0x82), 'x'};
    EXPECT_EQ(carry.take(stray, sizeof stray).right(1), QStringLiteral("x"));
}

} // namespace

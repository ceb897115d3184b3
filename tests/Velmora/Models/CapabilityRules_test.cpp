// The hard-coded and pattern capability rules.
#include "CapabilityTestSupport.h"
#include "Velmora/Models/HardCodeModelCapabilityProvider.h"
#include "Velmora/Models/ModelPattern.h"
#include "Velmora/Models/PatternBasedCapabilityProvider.h"

#include <gtest/gtest.h>

#include "support/QtPrinters.h"

using namespace velmora;
using velmora::test::answerText;
using C = ModelCapabilityName;

namespace {

// One row of a rule table, used by both parameterised suites below. The expected answer has three
// states: true, false, or std::nullopt for "no opinion", which lets a later source be asked. An
// empty key stands for a query that names no provider.
struct RuleCase {
    const char *key;
    const char *model;
    C capability;
    CapabilityAnswer expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RuleCase. Without it a failing row would be shown as raw bytes, mostly pointer values.
void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.key << " / " << c.model << " / " << caseName(c.capability).toStdString();
}

class HardCodedRules : public testing::TestWithParam<RuleCase> {};

TEST_P(HardCodedRules, Answer)
{
    const RuleCase &c = GetParam();
    const auto answer =
        HardCodeModelCapabilityProvider().capability(QString::fromUtf8(c.key), QString::fromUtf8(c.model), c.capability);
    EXPECT_EQ(answer, c.expected) << "got " << answerText(answer);
}

// Rows come in near pairs that mark where a rule ends. "gpt-4o-search-preview" is a search model
// but "gpt-search" and "gpt--search" are not, so some text has to stand between "gpt-" and
// "-search". Server-side search depends on the key as well: "gpt-4o" gives true under "Cloud" and
// no opinion under "openai". Mixed-case rows hold the rules to ignoring case in both key and
// model.
INSTANTIATE_TEST_SUITE_P(
    Table, HardCodedRules,
    testing::Values(
        // Reasoning: the chat variants of gpt-5 are the only "no".
        RuleCase{"", "GPT-5-Chat-Latest", C::reasoning, false}, RuleCase{"openai", "gpt-5-chat-latest", C::reasoning, false},
        RuleCase{"", "gpt-5-mini", C::reasoning, true}, RuleCase{"", "o3-mini", C::reasoning, true},
        RuleCase{"", "o4-mini", C::reasoning, true}, RuleCase{"", "gpt-4o", C::reasoning, std::nullopt},
        RuleCase{"", "claude-sonnet-4-5", C::reasoning, true}, RuleCase{"", "claude-opus-4-1", C::reasoning, true},
        RuleCase{"", "claude-haiku-4-5", C::reasoning, std::nullopt}, RuleCase{"", "gemini-2.5-flash", C::reasoning, true},
        RuleCase{"", "gemini-3-pro-preview", C::reasoning, true}, RuleCase{"", "GEMINI-2.5-PRO", C::reasoning, true},
        RuleCase{"", "veo3", C::reasoning, true}, RuleCase{"", "deepseek-r1", C::reasoning, std::nullopt},
        // Search.
        RuleCase{"", "gpt-4o-search-preview", C::search, true}, RuleCase{"", "gpt-4o-mini-search-preview", C::search, true},
        RuleCase{"", "gpt-search", C::search, std::nullopt}, RuleCase{"", "gpt--search", C::search, std::nullopt},
        // Server-side search.
        RuleCase{"Cloud", "GPT-4o", C::server_search, true}, RuleCase{"cloud", "gpt-4o-search-preview", C::server_search, std::nullopt},
        RuleCase{"cloud", "gemini-2.5-pro", C::server_search, true}, RuleCase{"cloud", "claude-opus-4-1", C::server_search, true},
        RuleCase{"cloud", "grok-4", C::server_search, std::nullopt}, RuleCase{"anthropic", "claude-3-5-haiku", C::server_search, true},
        RuleCase{"claude", "claude-3-5-haiku", C::server_search, true}, RuleCase{"gemini", "gemini-2.5-pro", C::server_search, true},
        RuleCase{"google", "gemini-2.5-pro", C::server_search, true}, RuleCase{"openai", "gpt-4o", C::server_search, std::nullopt},
        RuleCase{"", "claude-opus-4-1", C::server_search, std::nullopt},
        // Never answered here.
        RuleCase{"openai", "gpt-4o", C::toolCall, std::nullopt}, RuleCase{"openai", "gpt-4o", C::vision, std::nullopt},
        RuleCase{"", "dall-e-3", C::imagen, std::nullopt}));

class PatternRules : public testing::TestWithParam<RuleCase> {};

TEST_P(PatternRules, Answer)
{
    const RuleCase &c = GetParam();
    // The rules are handed in rather than built in, so this suite tests the default table together
    // with the matching code.
    const PatternBasedCapabilityProvider rules(PatternBasedCapabilityProvider::defaultRules());
    const auto answer = rules.capability(QString::fromUtf8(c.key), QString::fromUtf8(c.model), c.capability);
    EXPECT_EQ(answer, c.expected) << "got " << answerText(answer);
}

// The expected answers here are true or no opinion, not false: a pattern that fails to match says
// nothing. One vendor prefix is accepted ("deepseek-ai/DeepSeek-R1"), two are not
// ("openrouter/deepseek/deepseek-r1"). Endings such as "-0528", "-latest" and "-preview" still
// match, while "-distill-llama-70b" names another model. The key has no influence, as the
// "ignored" row shows.
INSTANTIATE_TEST_SUITE_P(
    Table, PatternRules,
    testing::Values(
        RuleCase{"", "deepseek-ai/DeepSeek-R1", C::reasoning, true},
        RuleCase{"", "openrouter/deepseek/deepseek-r1", C::reasoning, std::nullopt},
        RuleCase{"", "deepseek-r1-0528", C::reasoning, true}, RuleCase{"", "deepseek-r1-distill-llama-70b", C::reasoning, std::nullopt},
        RuleCase{"", "deepseek-r1-latest", C::reasoning, true}, RuleCase{"", "kimi-k2.5-preview", C::reasoning, true},
        RuleCase{"", "qwen3-235b-a22b", C::reasoning, true}, RuleCase{"", "qwen3-max", C::reasoning, std::nullopt},
        RuleCase{"", "Qwen3.5-Plus", C::reasoning, true}, RuleCase{"", "qwen3", C::reasoning, true},
        RuleCase{"ignored", "glm-5", C::reasoning, true},
        RuleCase{"", "gemini-2.5-flash-image-preview", C::imagen, true},
        RuleCase{"", "gemini-2.5-flash-image-preview", C::nonChat, std::nullopt},
        RuleCase{"", "dall-e-3", C::nonChat, true}, RuleCase{"", "gpt-image-1", C::reasoning, std::nullopt},
        RuleCase{"", "tts-1", C::speech, std::nullopt}, RuleCase{"", "tts1-hd", C::speech, std::nullopt},
        RuleCase{"", "tts1", C::speech, true}, RuleCase{"", "whisper-large-v3", C::transcription, std::nullopt},
        RuleCase{"", "whisper-1", C::transcription, true}, RuleCase{"", "scribe_v2_realtime", C::nonChat, true},
        RuleCase{"", "dummy-omni", C::search, true}, RuleCase{"", "deepseek-r1", C::toolCall, std::nullopt},
        RuleCase{"", "deepseek-r1", C::vision, std::nullopt}, RuleCase{"", "deepseek-r1", C::server_search, std::nullopt}));

TEST(ModelPattern, BuildersMatchTheTextLiterallyAndWhole)
{
    // model() ignores case and allows a vendor prefix and a dated ending, so "zai/GLM-4.6-0520"
    // matches. The "v" in "glm-4.6v" is neither, so that id is refused.
    const ModelPattern dotted = ModelPattern::model(QStringLiteral("glm-4.6"));
    EXPECT_TRUE(dotted.matches(QStringLiteral("glm-4.6")));
    EXPECT_TRUE(dotted.matches(QStringLiteral("zai/GLM-4.6-0520")));
    EXPECT_FALSE(dotted.matches(QStringLiteral("glm-4x6"))) << "the dot is literal";
    EXPECT_FALSE(dotted.matches(QStringLiteral("glm-4.6v"))) << "only whole ids match";

    // Read as a regular expression, "a+b" would match "aab" and miss "A+B". The two checks
    // together show that the text is escaped first.
    const ModelPattern contains = ModelPattern::contains(QStringLiteral("a+b"));
    EXPECT_TRUE(contains.matches(QStringLiteral("x-A+B-y")));
    EXPECT_FALSE(contains.matches(QStringLiteral("aab")));

    // Unlike the other two builders, exact() keeps case significant.
    const ModelPattern exact = ModelPattern::exact(QStringLiteral("gpt-4o"));
    EXPECT_TRUE(exact.matches(QStringLiteral("gpt-4o")));
    EXPECT_FALSE(exact.matches(QStringLiteral("GPT-4o")));
}

// Equality does not record which builder made a pattern, only whether it is an expression and from
// what text. A container keyed by pattern would therefore treat model("a") and contains("a") as
// one entry.
TEST(ModelPattern, EqualityIsByCaseAndText)
{
    EXPECT_EQ(ModelPattern::model(QStringLiteral("a")), ModelPattern::contains(QStringLiteral("a")))
        << "both are expressions built from the same text";
    EXPECT_NE(ModelPattern::model(QStringLiteral("a")), ModelPattern::exact(QStringLiteral("a")));
    EXPECT_NE(ModelPattern::exact(QStringLiteral("a")), ModelPattern::exact(QStringLiteral("b")));
    // QHash and QSet need equal values to have equal hashes.
    EXPECT_EQ(qHash(ModelPattern::exact(QStringLiteral("a"))), qHash(ModelPattern::exact(QStringLiteral("a"))));
}

// A plain TEST runs on testing::Test, not on the PatternRules fixture, so GetParam() is not
// available here. The table rows are registered apart from it, under the "Table/" prefix.
TEST(PatternRules, DefaultTableAndEmptyTable)
{
    const auto rules = PatternBasedCapabilityProvider::defaultRules();
    // The count changes with each rule added to or removed from the default table, so update both
    // together.
    EXPECT_EQ(rules.size(), 39);
    // An exact pattern in the table would make that rule case-sensitive, unlike its neighbours.
    for (const auto &rule : rules)
        EXPECT_TRUE(rule.first.isRegex()) << rule.first.text().toStdString();
    // With no rules nothing can match, and the result is no opinion rather than false.
    EXPECT_EQ(PatternBasedCapabilityProvider({}).capability({}, QStringLiteral("deepseek-r1"), C::reasoning), std::nullopt);
}

} // namespace

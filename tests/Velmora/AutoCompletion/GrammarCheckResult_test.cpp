/*
 * Checks how a grammar answer is read from a model's free text: extractJSON cuts out the JSON and
 * parseGrammarCheckResult turns it into a result or into nothing. Most rows wrap, cut or alter one
 * valid object, and those that parse with issues are compared with one expected result.
 */
#include "Velmora/AutoCompletion/GrammarCheckResult.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QString object = QStringLiteral(
    R"({"issues":[{"type":"spelling","original":"teh","correction":"the","explanation":"typo"},)"
    R"({"type":"grammar","original":"is","correction":"are","explanation":"agreement"}],"correctedText":"the cats are"})");

const GrammarCheckResult expected{
    {{GrammarIssue::IssueType::spelling, QStringLiteral("teh"), QStringLiteral("the"), QStringLiteral("typo")},
     {GrammarIssue::IssueType::grammar, QStringLiteral("is"), QStringLiteral("are"), QStringLiteral("agreement")}},
    QStringLiteral("the cats are")};

struct Answer {
    const char *name;
    QString text;
    bool parses;
};

class GrammarAnswers : public ::testing::TestWithParam<Answer> {};

TEST_P(GrammarAnswers, ParseOrFallBack)
{
    const Answer &a = GetParam();
    const std::optional<GrammarCheckResult> result = parseGrammarCheckResult(a.text);
    EXPECT_EQ(result.has_value(), a.parses);
    // Only answers with issues are compared, so "NoIssues" and "ExtraKeyIgnored" merely have to
    // parse. A new row that parses and has issues must contain the shared object unchanged.
    if (a.parses && result && !result->issues.isEmpty()) {
        EXPECT_EQ(*result, expected);
    }
}

// A fence ends at the next three backticks, even inside a JSON string, so that row is cut after
// "a". Without a complete fence the text from the first brace to the last is used: "{curly}" in
// front spoils it. "StreamingPartial" loses its last 10 characters and with them the outer brace,
// so the last brace left closes the second issue and the array stays open.
INSTANTIATE_TEST_SUITE_P(
    Answers, GrammarAnswers,
    ::testing::Values(
        Answer{"BareObject", object, true},
        Answer{"Empty", QString(), false},
        Answer{"WhiteSpace", QStringLiteral(" \n\t "), false},
        Answer{"NoIssues", QStringLiteral(R"({"issues":[],"correctedText":"fine"})"), true},
        Answer{"FencedJson", QStringLiteral("Here:\n```json\n") + object + QStringLiteral("\n```\nDone."), true},
        Answer{"FencedPlain", QStringLiteral("```\n") + object + QStringLiteral("\n```"), true},
        Answer{"FenceLabelledInCapitals", QStringLiteral("```JSON\n") + object + QStringLiteral("\n```"), false},
        Answer{"BackticksInsideTheJsonCutIt",
               QStringLiteral("```json\n{\"issues\":[],\"correctedText\":\"a ``` b\"}\n```"), false},
        Answer{"UnclosedFenceReadByBraces", QStringLiteral("```json\n") + object, true},
        Answer{"ProseAroundWithoutBraces", QStringLiteral("Sure! ") + object + QStringLiteral(" Hope it helps."), true},
        Answer{"BraceInProseBefore", QStringLiteral("Use {curly} ") + object, false},
        Answer{"ReversedBraces", QStringLiteral("} not an object {"), false},
        Answer{"StreamingPartial", object.left(object.size() - 10), false},
        Answer{"CapitalType", QString(object).replace(QStringLiteral("\"spelling\""), QStringLiteral("\"Spelling\"")), false},
        Answer{"UnknownType", QString(object).replace(QStringLiteral("\"spelling\""), QStringLiteral("\"tone\"")), false},
        Answer{"MissingExplanation",
               QStringLiteral(R"({"issues":[{"type":"style","original":"a","correction":"b"}],"correctedText":"b"})"), false},
        Answer{"NullCorrectedText", QStringLiteral(R"({"issues":[],"correctedText":null})"), false},
        Answer{"SnakeCaseKey", QStringLiteral(R"({"issues":[],"corrected_text":"x"})"), false},
        Answer{"ExtraKeyIgnored", QStringLiteral(R"({"issues":[],"correctedText":"x","score":3})"), true},
        Answer{"NotAnObject", QStringLiteral("[1,2]"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ExtractJSON, TakesTheFirstFenceTrimmed)
{
    // The second fence is ignored. "{1}" is not valid JSON, which shows that extraction only cuts
    // and leaves judging the content to the parser.
    EXPECT_EQ(extractJSON(QStringLiteral("a ```json  {1} ``` b ```{2}```")), QStringLiteral("{1}"));
    // With neither fence nor braces the whole text comes back trimmed, so the caller gets a string
    // to parse in this case too.
    EXPECT_EQ(extractJSON(QStringLiteral("  plain  ")), QStringLiteral("plain"));
}

} // namespace
} // namespace velmora

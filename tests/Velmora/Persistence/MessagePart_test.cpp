/*
 * Checks how the parts of a reply are written to JSON, read back and given an identity. A table of
 * parts is compared with expected JSON in both directions, then sent as one list through the list
 * encoder and decoder. Further tests separate the input the reader tolerates from the input it
 * rejects with DecodingError, and pin down the identity strings built from a part's type and its
 * data.
 */
#include "Velmora/Persistence/MessagePart.h"

#include "Foundation/Json.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {
// Type, index and arguments stay unset, so the expected JSON also shows that absent fields are
// left out inside the nested call.
ToolCall callWithId(const char *id)
{
    ToolCall call;
    call.id = QString::fromLatin1(id);
    call.function.name = QStringLiteral("search");
    return call;
}
} // namespace

TEST(MessagePartTest, WritesTypeAndOnlyPresentFields)
{
    struct Case {
        const char *name;
        MessagePart part;
        const char *json;
    };
    const QList<MessageQuote> quotes{{2, QStringLiteral("https://q/"), QStringLiteral("Q")}};
    const Case cases[] = {
        {"content", MessagePart::contentPart(QStringLiteral("Hi")), R"({"type":"content","content":"Hi"})"},
        {"thinking", MessagePart::thinking(QStringLiteral("hmm"), QStringLiteral("sig")),
         R"({"type":"thinking","content":"hmm","thinkingSignature":"sig"})"},
        {"thinking without signature", MessagePart::thinking(QStringLiteral("hmm"), std::nullopt),
         R"({"type":"thinking","content":"hmm"})"},
        {"tool call", MessagePart::toolCallPart(callWithId("call_1")),
         R"({"type":"toolCall","toolCall":{"id":"call_1","function":{"name":"search"}}})"},
        {"quote", MessagePart::quote(quotes), R"({"type":"quote","quotes":[{"num":2,"url":"https://q/","title":"Q"}]})"},
        {"server tool use", MessagePart::serverToolUse(QStringLiteral("u1"), QStringLiteral("web_search"), QStringLiteral("{}")),
         R"({"type":"serverToolUse","content":"{}","serverToolUseId":"u1","serverToolName":"web_search"})"},
        {"server tool result", MessagePart::serverToolResult(QStringLiteral("u1"), QStringLiteral("found")),
         R"({"type":"serverToolResult","content":"found","serverToolUseId":"u1"})"},
    };
    QList<MessagePart> parts;
    for (const Case &c : cases) {
        EXPECT_EQ(json::parse(json::dump(c.part.toJson())), json::parse(c.json)) << c.name;
        // Reads the literal and not the dumped text, so a matching mistake in writer and reader
        // cannot cancel out.
        EXPECT_EQ(MessagePart::fromJson(json::parseOrdered(c.json)), c.part) << c.name;
        parts.append(c.part);
    }
    EXPECT_EQ(MessagePart::decodeList(MessagePart::encodeList(parts)), parts) << "a reply keeps its order";
}

TEST(MessagePartTest, ReadsLeniently)
{
    // An unknown key is ignored, and missing content reads as absent, not as an empty string.
    const auto bare = MessagePart::fromJson(json::parseOrdered(R"({"type":"content","other":1})"));
    EXPECT_EQ(bare.type, MessagePartType::content);
    EXPECT_FALSE(bare.content.has_value());
    for (const char *bad : {R"({"type":"image"})", R"({"content":"x"})", R"({"type":"content","content":5})",
                            R"({"type":"quote","quotes":{}})"})
        EXPECT_THROW(MessagePart::fromJson(json::parseOrdered(bad)), DecodingError) << bad;
    // One bad element rejects the whole list, even after a valid one.
    EXPECT_THROW(MessagePart::decodeList(QStringLiteral(R"([{"type":"content"},{"type":"image"}])")), DecodingError);
    EXPECT_THROW(MessagePart::decodeList(QStringLiteral("{}")), DecodingError);
}

TEST(MessagePartTest, Identities)
{
    EXPECT_EQ(MessagePart::toolCallPart(callWithId("call_1")).id(), QStringLiteral("toolCall-call_1"));
    // Without a call there is no id to build on, so the identity changes on every request and
    // cannot serve as a stable key.
    MessagePart noCall;
    noCall.type = MessagePartType::toolCall;
    EXPECT_TRUE(noCall.id().startsWith(QStringLiteral("toolCall-")));
    EXPECT_NE(noCall.id(), noCall.id()) << "a fresh UUID each time";
    EXPECT_EQ(MessagePart::quote({}).id(), QStringLiteral("quote-0-0"));
    MessagePart absentQuotes;
    absentQuotes.type = MessagePartType::quote;
    EXPECT_EQ(absentQuotes.id(), QStringLiteral("quote-0-0"));
    // The numbers are the quote count and the first quote's num: two quotes starting at 7 give
    // 2-7, and none gives 0-0.
    EXPECT_EQ(MessagePart::quote({{7, {}, {}}, {8, {}, {}}}).id(), QStringLiteral("quote-2-7"));
    EXPECT_EQ(MessagePart::serverToolResult(QStringLiteral("u1"), {}).id(), QStringLiteral("serverToolResult-u1"));
    // The identity follows the text, so two parts with equal text share it.
    EXPECT_EQ(MessagePart::contentPart(QStringLiteral("a")).id(), MessagePart::contentPart(QStringLiteral("a")).id());
    EXPECT_NE(MessagePart::contentPart(QStringLiteral("a")).id(), MessagePart::contentPart(QStringLiteral("b")).id());
    EXPECT_TRUE(MessagePart::thinking(QStringLiteral("a"), std::nullopt).id().startsWith(QStringLiteral("thinking-")));
    MessagePart empty;
    EXPECT_EQ(empty.id(), QStringLiteral("content-0"));
}

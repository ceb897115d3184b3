/*
 * Checks how a chat message becomes a Claude message, and how neighbouring messages of one role
 * are joined beforehand. Small builders make the expected content blocks and the incoming tool
 * calls. A table then compares each conversion with its expected value, and a second test merges
 * short histories and converts some of the results, because a merged history must still reach
 * Claude with its parts and tool ids intact. The tests share only the builders, so their order
 * does not matter.
 */
#include "LLMClients/ChatMessage.h"
#include "LLMClients/TestText.h"
#include "ClaudeSDK/ClaudeMessage.h"
#include "Printers.h"

#include <gtest/gtest.h>

using namespace velmora;
using Role = ChatMessage::Role;
using C = MessageContent;

using velmora::test::s;
using velmora::test::jpegBytes;

namespace {



ClaudeContentType text(const char *t) { return ClaudeTextContent{s("text"), s(t)}; }
ClaudeContentType toolUse(const char *id, const char *name, const char *input)
{
    // The input is held as a parsed JSON value, so "{}" here means an empty object and not a
    // two-character string.
    return ClaudeToolUseContent{s("tool_use"), s(id), s(name), JSONValue::parse(input)};
}
ClaudeContentType toolResult(const char *id, const char *content)
{
    return ClaudeToolResultContent{s("tool_result"), s(id), s(content)};
}
// An absent id, name or arguments is a different input from a blank one, and the table uses both.
// The other fields are the same for each call, so no difference between rows can come from them.
ToolCall call(std::optional<QString> id, std::optional<QString> name, std::optional<QString> arguments)
{
    return {s("function"), 0, std::move(id), {std::move(name), std::move(arguments)}, s("sig")};
}

} // namespace

TEST(ClaudeConversion, ToClaudeMessage)
{
    struct Case {
        const char *name;
        ChatMessage message;
        // An empty optional means that the message converts into nothing. That differs from a
        // message with an empty content list, which is what the row with audio and URLs expects.
        std::optional<ClaudeMessage> expected;
    };
    // The PDF-typed files all carry these same bytes, so the declared type alone decides. The
    // match is exact: "APPLICATION/PDF" and "application/x-pdf" give no document.
    const QByteArray pdf("%PDF-1.7");
    // Arguments that parse are passed on whatever their JSON type, so " [1,2] " arrives as an
    // array. Absent, blank and unparsable arguments become {}, and a missing id or name becomes an
    // empty string.
    const Case cases[] = {
        {"system converts into nothing", ChatMessage::system(s("rules")), std::nullopt},
        {"tool result without id",
         ChatMessage(Role::tool, QList{C::text(s("42"))}),
         ClaudeMessage{s("user"), {toolResult("", "42")}}},
        {"tool result joins its texts; other parts give nothing",
         ChatMessage(Role::tool, QList{C::text(s("a")), C::imageURL(s("u")), C::text(s("b"))}, std::nullopt, s("t1")),
         ClaudeMessage{s("user"), {toolResult("t1", "a\n\nb")}}},
        {"empty text skipped, blank text kept, image typed by its bytes",
         ChatMessage(Role::user, QList{C::text(s("")), C::text(s("  ")), C::image(jpegBytes, s("image/png"))}),
         ClaudeMessage{s("user"),
                       {text("  "), ClaudeImageContent{s("image"), {s("base64"), s("image/jpeg"), QString::fromLatin1(jpegBytes.toBase64())}}}}},
        {"only a PDF file becomes a document",
         ChatMessage(Role::user, QList{C::file(pdf, s("application/pdf"), s("a.pdf")), C::file(pdf, s("APPLICATION/PDF")),
                                       C::file(pdf, s("application/x-pdf")), C::file("x", s("text/plain"))}),
         ClaudeMessage{s("user"),
                       {ClaudeDocumentContent{s("document"), {s("base64"), s("application/pdf"), QString::fromLatin1(pdf.toBase64())}}}}},
        {"audio, image URLs and video URLs are skipped",
         ChatMessage(Role::user, QList{C::audio("a", s("audio/wav")), C::imageURL(s("u")), C::videoURL(s("v"))}),
         ClaudeMessage{s("user"), {}}},
        {"tool calls follow the parts; unreadable arguments are sent as an empty object",
         ChatMessage(Role::assistant, QList{C::text(s("let me check"))},
                     QList{call(s("A"), s("fa"), std::nullopt), call(s("B"), s("fb"), s("  \n ")),
                           call(s("C"), s("fc"), s("not json")), call(s("D"), s("fd"), s(" [1,2] ")),
                           call(s("E"), s("fe"), s("\n{\"city\":\"Oslo\"}\n")), call(std::nullopt, std::nullopt, s("{}"))}),
         ClaudeMessage{s("assistant"),
                       {text("let me check"), toolUse("A", "fa", "{}"), toolUse("B", "fb", "{}"), toolUse("C", "fc", "{}"),
                        toolUse("D", "fd", "[1,2]"), toolUse("E", "fe", R"({"city":"Oslo"})"), toolUse("", "", "{}")}}},
        {"a tool message's own tool calls are kept too",
         ChatMessage(Role::tool, QList{C::text(s("r"))}, QList{call(s("X"), s("f"), s("{}"))}, s("t")),
         ClaudeMessage{s("user"), {toolResult("t", "r"), toolUse("X", "f", "{}")}}},
        {"any other role is kept", ChatMessage(s("developer"), s("x")), ClaudeMessage{s("developer"), {text("x")}}},
    };
    for (const auto &c : cases) {
        const auto converted = c.message.toClaudeMessage();
        // Ends the test when just one side holds a message, so *c.expected below is never read
        // while empty.
        ASSERT_EQ(converted.has_value(), c.expected.has_value()) << c.name;
        if (converted) {
            EXPECT_TRUE(*converted == *c.expected) << c.name;
        }
    }
}

TEST(ClaudeConversion, MergingConsecutiveRoles)
{
    using List = QList<ChatMessage>;
    // The parts of neighbours are appended in order, not joined into one text: "a" and "b" stay
    // two parts here and two content blocks after conversion.
    const ChatMessage userA = ChatMessage::user(s("a"));
    const ChatMessage userB = ChatMessage::user(s("b"));
    const ChatMessage blankAssistant(Role::assistant, s("  "));
    const ChatMessage callingAssistant(Role::assistant, s("x"), std::nullopt, QList{call(s("c1"), s("f"), s("{}"))});
    const ChatMessage plainAssistant(Role::assistant, s("y"));
    const ChatMessage tool1(Role::tool, QList{C::text(s("r1"))}, std::nullopt, s("t1"));
    const ChatMessage tool2(Role::tool, QList{C::text(s("r2"))}, std::nullopt, s("t2"));
    const ChatMessage emptyToolResult(Role::tool, QList<MessageContent>{}, std::nullopt, s("t3"));

    EXPECT_TRUE(ChatMessage::mergingConsecutiveRoles({}).isEmpty());

    List merged = ChatMessage::mergingConsecutiveRoles({userA, userB});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].contents, (QList{C::text(s("a")), C::text(s("b"))}));
    EXPECT_EQ(merged[0].toClaudeMessage()->content.size(), 2);

    // A blank message without tool calls is dropped; with a tool call it stays.
    ChatMessage blankWithCall(Role::assistant, s("  "), std::nullopt, QList{call(s("c9"), s("f"), s("{}"))});
    // The blank message has to go before neighbours are compared. Dropped afterwards, it would
    // still have kept the two user messages apart and left two instead of one.
    merged = ChatMessage::mergingConsecutiveRoles({userA, blankAssistant, userB});
    ASSERT_EQ(merged.size(), 1);
    merged = ChatMessage::mergingConsecutiveRoles({userA, blankWithCall, userB});
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[1].toolCalls->size(), 1);
    // A tool result with no text still answers its call.
    EXPECT_EQ(ChatMessage::mergingConsecutiveRoles({emptyToolResult}).size(), 1);

    // Merging has to cope with a missing tool call list on either side: here the second message
    // has none, in the next case the first.
    merged = ChatMessage::mergingConsecutiveRoles({callingAssistant, plainAssistant});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].toolCalls->size(), 1);
    EXPECT_EQ(merged[0].contents.size(), 2);
    // Both calling messages carry the id c1 and both calls survive, so merging appends calls
    // without removing duplicates.
    merged = ChatMessage::mergingConsecutiveRoles({plainAssistant, callingAssistant, callingAssistant});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].toolCalls->size(), 2);

    // Each tool result keeps its own id: parallel tool calls stay answerable.
    merged = ChatMessage::mergingConsecutiveRoles({callingAssistant, tool1, tool2, userA});
    // Tool messages are exempt from joining even as neighbours, because a message has room for one
    // toolCallId. Four messages go in and four come out.
    ASSERT_EQ(merged.size(), 4);
    EXPECT_EQ(merged[1].toolCallId, s("t1"));
    EXPECT_EQ(merged[2].toolCallId, s("t2"));
    EXPECT_TRUE(*merged[2].toClaudeMessage() == (ClaudeMessage{s("user"), {toolResult("t2", "r2")}}));
}

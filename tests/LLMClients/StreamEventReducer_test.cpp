/*
 * Feeds hand-made streaming events to a reducer and compares the reply snapshot it hands back with
 * a written-out expectation, then tests the value types and the text buffer used along the way.
 * Table rows go through a fresh reducer each and judge only the last snapshot, while separate
 * tests keep one reducer alive to watch tool calls become ready and old snapshots stay as they
 * were. The remaining tests cover content part payloads, the parsing of provider tool input, the
 * numbering of event kinds, and trimming, which is held against QString::trimmed() on generated
 * text.
 */
#include "LLMClients/StreamEventReducer.h"
#include "LLMClients/TestText.h"
#include "Printers.h"

#include <gtest/gtest.h>

#include <random>

using namespace velmora;
using E = StreamingEventType;
using PT = ContentPart::ContentPartType;

using velmora::test::s;
using velmora::test::jpegBytes;

namespace {


ContentPart textPart(const char *t) { return ContentPart(PT::text, SharedText(s(t))); }
// The signature stays absent unless given, so a thought that never received one differs from a
// thought with an empty one.
ContentPart thoughtPart(const char *t, std::optional<QString> signature = std::nullopt)
{
    return ContentPart(PT::thought, SharedText(s(t)), std::move(signature));
}

// Arguments left out are absent, not empty: a call that has started but gathered nothing compares
// equal to this default form, while "{}" or "" would not.
ToolCall call(std::optional<std::int64_t> index, std::optional<QString> id, const char *name,
              std::optional<QString> arguments = std::nullopt)
{
    return {s("function"), index, std::move(id), {s(name), std::move(arguments)}, std::nullopt};
}

// The first two counts always add up to the total: usage(10) holds 1, 9 and 10. Two different
// totals therefore differ in more than one field, which shows whether a later usage replaces the
// earlier one whole.
StreamUsage usage(std::int64_t total) { return {1, total - 1, total, std::nullopt, std::nullopt}; }

// The expected reply; fields left default are expected absent or empty.
struct Reply {
    // Compared with the trimmed reply text, so white space at either end is left out here although
    // the matching part keeps it.
    const char *completed = "";
    // Absent and empty are different expectations. Reasoning made only of white space is expected
    // absent here, while its thought part still holds it.
    std::optional<const char *> reasoning;
    // Holds text exactly as it arrived, in the order the blocks opened. Tool calls are not listed
    // here, but provider tools and their results are.
    QList<ContentPart> parts;
    // Lists only calls that are ready, so a row with open calls and no done event leaves this
    // absent rather than giving an empty list.
    std::optional<QList<ToolCall>> toolCalls;
    // An empty reason is a value of its own, distinct from none. In the rows "length" followed by
    // "stop" or by an empty reason stays "length", "stop" followed by "length" becomes "length",
    // and "a" followed by "b" becomes "b": only a stop or an empty reason gives way to what came
    // before.
    std::optional<const char *> finishReason;
    std::optional<QList<MessageQuote>> quotes;
    std::optional<StreamUsage> usage;

    // Builds the expectation as a real chunk so that both sides have the same types. An absent
    // literal must stay absent: it is tested before being dereferenced, as s() needs a real
    // string.
    StreamChunk chunk() const
    {
        StreamChunk c(s("model-x"), reasoning ? std::optional(SharedText(s(*reasoning))) : std::nullopt,
                      SharedText(s(completed)), finishReason ? std::optional(s(*finishReason)) : std::nullopt, quotes,
                      std::nullopt, toolCalls, usage);
        // Parts are not among the constructor arguments used above, so they are set afterwards;
        // without this step every row would expect none.
        c.parts = parts;
        return c;
    }
};

StreamChunk reduceAll(const std::vector<E> &events)
{
    StreamEventReducer reducer(s("model-x"));
    // Starting from the untouched reducer's own snapshot gives the row with no events something to
    // compare.
    StreamChunk last = reducer.makeChunk();
    for (const auto &event : events)
        last = reducer.reduce(event);
    return last;
}

// Compares field by field rather than chunk by chunk, so that a failure names both the row and the
// field that differs. No row can set a role, and it is expected absent throughout.
void expectChunk(const StreamChunk &actual, const StreamChunk &expected, const char *name)
{
    EXPECT_EQ(actual.model, expected.model) << name;
    EXPECT_EQ(actual.completed, expected.completed) << name;
    EXPECT_EQ(actual.reasoning, expected.reasoning) << name;
    EXPECT_EQ(actual.parts, expected.parts) << name;
    EXPECT_EQ(actual.toolCalls, expected.toolCalls) << name;
    EXPECT_EQ(actual.finishReason, expected.finishReason) << name;
    EXPECT_EQ(actual.quotes, expected.quotes) << name;
    EXPECT_EQ(actual.usage, expected.usage) << name;
    EXPECT_EQ(actual.role, std::nullopt) << name;
}

} // namespace

TEST(StreamEventReducer, FoldsEventSequences)
{
    // The use and its result carry the same id but arrive under different indexes, so the reducer
    // is expected to keep them as two separate parts.
    const ServerToolUse search{s("srv1"), s("web_search"), s(R"({"query":"x"})")};
    const ServerToolResult found{s("srv1"), s("web_search_tool_result"), s("[]")};
    const MessageQuote q1{1, s("https://a"), s("A")};
    const MessageQuote q2{2, s("https://b"), s("B")};

    struct Case {
        const char *name;
        // Folded in this order. The index decides which part a delta extends: a text start at 0, a
        // thinking delta "r" at 0 and a text delta "t" at 0 give one text part "rt", while the
        // reply text is "t" and the reasoning "r".
        std::vector<E> events;
        Reply expected;
    };
    // Rows name only the fields they expect; the others are checked to be absent or empty.
    // Readiness of tool calls goes by index: with calls a and b both started at 0, the delta and
    // the end reach only a, whose arguments become those of the end event, yet b is listed too
    // because index 0 has ended. A call that carries no index of its own takes no delta or end and
    // appears only after done.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"text without a start reaches the reply text only", {E::textDelta(s("x"), 0)}, {.completed = "x"}},
        {"consecutive text blocks join into one part",
         {E::textStart(0), E::textDelta(s("a"), 0), E::textEnd(0), E::textStart(1), E::textDelta(s("b"), 1)},
         {.completed = "ab", .parts = {textPart("ab")}}},
        {"text around a tool call stays one part; the call is not a part",
         {E::textStart(0), E::textDelta(s("a"), 0), E::textEnd(0), E::toolCallStart(1, call(1, s("c1"), "f")),
          E::toolCallDelta(s("{}"), 1), E::toolCallEnd(1, call(1, s("c1"), "f", s("{}"))), E::textStart(2),
          E::textDelta(s("b"), 2)},
         {.completed = "ab", .parts = {textPart("ab")}, .toolCalls = QList{call(1, s("c1"), "f", s("{}"))}}},
        {"a tool call numbered like the text block does not cut the text off its part",
         {E::textStart(0), E::textDelta(s("before "), 0), E::toolCallStart(0, call(0, s("c1"), "f")),
          E::toolCallDelta(s("{\"a\":1}"), 0), E::textDelta(s("after"), 0), E::done(s("tool_calls"))},
         {.completed = "before after", .parts = {textPart("before after")},
          .toolCalls = QList{call(0, s("c1"), "f", s("{\"a\":1}"))}, .finishReason = "tool_calls"}},
        {"reasoning and text blocks alternate as parts",
         {E::thinkingStart(0), E::thinkingDelta(s("r1"), 0), E::thinkingEnd(0), E::textStart(1), E::textDelta(s("t1"), 1),
          E::thinkingStart(2), E::thinkingDelta(s("r2"), 2), E::textStart(3), E::textDelta(s("t2"), 3)},
         {.completed = "t1t2", .reasoning = "r1r2",
          .parts = {thoughtPart("r1"), textPart("t1"), thoughtPart("r2"), textPart("t2")}}},
        {"a text delta at a tool call's index grows the text only",
         {E::toolCallStart(5, call(5, s("c"), "f")), E::textDelta(s("x"), 5)}, {.completed = "x"}},
        {"signatures: unmapped dropped, mapped appended",
         {E::signatureDelta(s("lost"), 9), E::thinkingStart(0), E::thinkingDelta(s("r"), 0), E::signatureDelta(s("ab"), 0),
          E::signatureDelta(s("cd"), 0)},
         {.reasoning = "r", .parts = {thoughtPart("r", s("abcd"))}}},
        {"deltas follow the index, not the kind of part",
         {E::textStart(0), E::thinkingDelta(s("r"), 0), E::textDelta(s("t"), 0)},
         {.completed = "t", .reasoning = "r", .parts = {textPart("rt")}}},
        {"an open call is not ready",
         {E::toolCallStart(0, call(0, s("a"), "fa")), E::toolCallDelta(s("{\"x\""), 0), E::toolCallStart(1, call(1, s("b"), "fb")),
          E::toolCallDelta(s("{}"), 1)},
         {}},
        {"an ended call is ready in its final form",
         {E::toolCallStart(0, call(0, s("a"), "fa")), E::toolCallDelta(s("{\"x\""), 0), E::toolCallStart(1, call(1, s("b"), "fb")),
          E::toolCallDelta(s("{}"), 1), E::toolCallEnd(0, call(0, s("a"), "fa", s("{\"x\":1}")))},
         {.toolCalls = QList{call(0, s("a"), "fa", s("{\"x\":1}"))}}},
        {"done lists every call with the arguments it gathered",
         {E::toolCallStart(0, call(0, s("a"), "fa")), E::toolCallDelta(s("{\"x\""), 0), E::toolCallStart(1, call(1, s("b"), "fb")),
          E::toolCallDelta(s("{"), 1), E::toolCallDelta(s("}"), 1), E::toolCallEnd(0, call(0, s("a"), "fa", s("{\"x\":1}"))),
          E::done(s("tool_calls"))},
         {.toolCalls = QList{call(0, s("a"), "fa", s("{\"x\":1}")), call(1, s("b"), "fb", s("{}"))}, .finishReason = "tool_calls"}},
        {"a call without an index is changed by nothing and listed after done",
         {E::toolCallStart(0, call(std::nullopt, s("a"), "fa", s("{"))), E::toolCallDelta(s("}"), 0),
          E::toolCallEnd(0, call(0, s("z"), "z"))},
         {}},
        {"... and after done",
         {E::toolCallStart(0, call(std::nullopt, s("a"), "fa", s("{"))), E::toolCallDelta(s("}"), 0), E::done(s("stop"))},
         {.toolCalls = QList{call(std::nullopt, s("a"), "fa", s("{"))}, .finishReason = "stop"}},
        {"calls are matched by index, never by id",
         {E::toolCallStart(0, call(0, std::nullopt, "f")), E::toolCallStart(1, call(1, s(""), "g")),
          E::toolCallDelta(s("{}"), 1), E::toolCallEnd(1, call(1, s(""), "g", s("{}")))},
         {.toolCalls = QList{call(1, s(""), "g", s("{}"))}}},
        {"two starts for one index: the first is extended and replaced, both listed",
         {E::toolCallStart(0, call(0, s("a"), "f")), E::toolCallStart(0, call(0, s("b"), "g")), E::toolCallDelta(s("{}"), 0),
          E::toolCallEnd(0, call(0, s("a"), "f", s("{\"done\":1}")))},
         {.toolCalls = QList{call(0, s("a"), "f", s("{\"done\":1}")), call(0, s("b"), "g")}}},
        {"an end for a call that never started adds none", {E::toolCallEnd(3, call(3, s("x"), "f"))}, {}},
        {"the reply text is trimmed, the part is not",
         {E::textStart(0), E::textDelta(s("\n\nHello"), 0), E::textDelta(s(" world  "), 0)},
         {.completed = "Hello world", .parts = {textPart("\n\nHello world  ")}}},
        {"blank reasoning is absent; its part keeps it",
         {E::thinkingStart(0), E::thinkingDelta(s(" \n "), 0)}, {.parts = {thoughtPart(" \n ")}}},
        {"the last usage wins whole", {E::usage(usage(10)), E::usage(usage(20))}, {.usage = usage(20)}},
        {"the second done wins", {E::done(s("a")), E::done(s("b"))}, {.finishReason = "b"}},
        {"an empty reason lists the calls as any reason does",
         {E::toolCallStart(0, call(0, s("a"), "f")), E::done(s(""))},
         {.toolCalls = QList{call(0, s("a"), "f")}, .finishReason = ""}},
        {"a closing stop keeps the real reason", {E::done(s("length")), E::done(s("stop"))}, {.finishReason = "length"}},
        {"a closing empty reason keeps the real reason", {E::done(s("tool_calls")), E::done(s(""))}, {.finishReason = "tool_calls"}},
        {"a real reason replaces stop", {E::done(s("stop")), E::done(s("length"))}, {.finishReason = "length"}},
        {"provider tools, their results and citations",
         {E::serverToolUseStart(0, search), E::serverToolResult(1, found), E::citation(q1), E::citation(q2), E::citation(q1),
          E::textStart(2), E::textDelta(s("see [1]"), 2), E::usage(usage(9)), E::done(s("stop"))},
         {.completed = "see [1]", .parts = {ContentPart(search), ContentPart(found), textPart("see [1]")},
          .finishReason = "stop", .quotes = QList{q1, q2, q1}, .usage = usage(9)}},
        {"a text delta on a provider tool part gives it a text",
         {E::serverToolUseStart(0, search), E::textDelta(s("x"), 0)},
         {.completed = "x", .parts = {[&] {
              // Built in two steps because the expected part has both the provider tool's data and
              // a text: the delta must add the text without displacing the tool.
              ContentPart p(search);
              p.text = SharedText(s("x"));
              return p;
          }()}}},
        {"ends and pings change nothing",
         {E::textStart(0), E::textDelta(s("a"), 0), E::textEnd(0), E::thinkingEnd(7), E::ping()},
         {.completed = "a", .parts = {textPart("a")}}},
    };
    for (const auto &c : cases)
        expectChunk(reduceAll(c.events), c.expected.chunk(), c.name);
}

TEST(StreamEventReducer, ToolCallsBecomeReadyStepByStep)
{
    StreamEventReducer reducer(s("m"));
    // Both calls stay unlisted while open, even when call 1 has gathered "{}", which is already
    // complete JSON: readiness comes from an end or a done event, not from the arguments.
    EXPECT_EQ(reducer.reduce(E::toolCallStart(0, call(0, s("a"), "fa"))).toolCalls, std::nullopt);
    EXPECT_EQ(reducer.reduce(E::toolCallStart(1, call(1, s("b"), "fb"))).toolCalls, std::nullopt);
    EXPECT_EQ(reducer.reduce(E::toolCallDelta(s("{}"), 1)).toolCalls, std::nullopt);
    EXPECT_EQ(reducer.reduce(E::toolCallEnd(0, call(0, s("a"), "fa", s("{}")))).toolCalls,
              QList{call(0, s("a"), "fa", s("{}"))});
    // Done releases call 1 although no end came for it, with the arguments its delta gathered. The
    // extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(reducer.reduce(E::done(s("tool_calls"))).toolCalls,
              (QList{call(0, s("a"), "fa", s("{}")), call(1, s("b"), "fb", s("{}"))}));
}

TEST(StreamEventReducer, SnapshotsNeverChangeAfterwards)
{
    StreamEventReducer reducer(s("m"));
    reducer.reduce(E::textStart(0));
    const StreamChunk early = reducer.reduce(E::textDelta(s("Hello "), 0));
    // If early changed through storage shared with this copy, both would change alike and still be
    // equal, so the checks below compare early with literals as well.
    const StreamChunk copy = early;
    // Enough appended text to make the buffer grow many times after the early snapshot was taken.
    for (int i = 0; i < 1000; ++i)
        reducer.reduce(E::textDelta(s("more text "), 0));
    EXPECT_EQ(early.completed, s("Hello"));
    EXPECT_EQ(early.parts, QList{textPart("Hello ")});
    EXPECT_EQ(early, copy);
    const StreamChunk late = reducer.makeChunk();
    // "Hello " gives 6 characters, each of the 1000 appends 10, and the single space at the end is
    // trimmed: 10005.
    EXPECT_EQ(late.completed.size(), qsizetype(6 + 10 * 1000 - 1));
    // Every event hands out a whole snapshot, equal to what makeChunk() gives.
    EXPECT_EQ(reducer.reduce(E::ping()), late);
}

TEST(ContentPart, PayloadWithDefaults)
{
    using P = ContentPart::Payload;
    // A missing text is read as an empty string, but a missing signature stays absent in the
    // payload.
    EXPECT_EQ(ContentPart(PT::text).payload(), P(ContentPart::TextPayload{QString()}));
    EXPECT_EQ(ContentPart(PT::thought).payload(), P(ContentPart::ThoughtPayload{QString(), std::nullopt}));
    EXPECT_EQ(ContentPart(PT::thought, SharedText(s("r")), s("sig")).payload(), P(ContentPart::ThoughtPayload{s("r"), s("sig")}));
    EXPECT_EQ(ContentPart(PT::serverToolUse).payload(), P(ServerToolUse{}));
    EXPECT_EQ(ContentPart(PT::serverToolResult).payload(), P(ServerToolResult{}));
    const ServerToolResult result{s("id"), s("t"), s("c")};
    EXPECT_EQ(ContentPart(result).payload(), P(result));
}

TEST(ContentPart, ServerToolInput)
{
    // Only a JSON object with string values yields a map. A number as value, an array, empty or
    // broken JSON and an absent input all yield nothing instead of failing.
    const std::pair<std::optional<QString>, std::optional<QMap<QString, QString>>> cases[] = {
        {s(R"({"query":"weather"})"), QMap<QString, QString>{{s("query"), s("weather")}}},
        {s(R"({"n":1})"), std::nullopt},
        {s("[]"), std::nullopt},
        {s(""), std::nullopt},
        {s("{bad"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto &[input, parsed] : cases)
        EXPECT_EQ((ServerToolUse{s("i"), s("n"), input}).parsedInput(), parsed) << input.value_or(s("<absent>")).toStdString();
    // Both inputs parse to nothing, yet the values must stay unequal: absent is not the same as
    // empty.
    EXPECT_NE((ServerToolUse{s("i"), s("n"), std::nullopt}), (ServerToolUse{s("i"), s("n"), s("")}));
}

TEST(StreamingEventType, CasesKeepTheirOrder)
{
    using C = E::Case;
    // Rows stand in the order of the enumeration, which the counter below relies on. A new kind
    // needs its row at the matching place.
    const std::pair<E, C> cases[] = {
        {E::textStart(0), C::textStart},          {E::textDelta({}, 0), C::textDelta},
        {E::textEnd(0), C::textEnd},              {E::thinkingStart(0), C::thinkingStart},
        {E::thinkingDelta({}, 0), C::thinkingDelta}, {E::thinkingEnd(0), C::thinkingEnd},
        {E::signatureDelta({}, 0), C::signatureDelta}, {E::toolCallStart(0, {}), C::toolCallStart},
        {E::toolCallDelta({}, 0), C::toolCallDelta}, {E::toolCallEnd(0, {}), C::toolCallEnd},
        {E::serverToolUseStart(0, {}), C::serverToolUseStart}, {E::serverToolResult(0, {}), C::serverToolResult},
        {E::citation({}), C::citation},           {E::usage({}), C::usage},
        {E::done({}), C::done},                   {E::ping(), C::ping},
    };
    int expected = 0;
    for (const auto &[event, kind] : cases) {
        EXPECT_EQ(event.kind(), kind);
        // Pins the numbers themselves, from 0 for textStart to 15 for ping, so a kind moved or
        // inserted among them fails here.
        EXPECT_EQ(int(kind), expected++);
    }
}

TEST(TextBuilder, SnapshotsAndTrimming)
{
    TextBuilder text;
    EXPECT_TRUE(text.trimmed().isEmpty());
    text.append(u"  \n");
    // Text of white space alone trims to nothing, while the untrimmed text keeps all of it.
    EXPECT_TRUE(text.trimmed().isEmpty());
    EXPECT_EQ(text.text(), s("  \n"));
    text.append(u"a b");
    // Held across the appends below to show that growth does not alter a snapshot already handed
    // out.
    const SharedText before = text.trimmed();
    text.append(u"\u00a0\t");
    // The no-break space counts as white space, as it does for QString::trimmed().
    EXPECT_EQ(text.trimmed(), s("a b"));
    text.append(QString(5000, QLatin1Char('x'))); // grows into new storage
    EXPECT_EQ(before, s("a b"));
    // The no-break space and the tab were trimmed while they stood at the end; with text after
    // them they count again, giving 5005.
    EXPECT_EQ(text.trimmed().size(), 3 + 2 + 5000);
    // A copy appends into storage of its own.
    TextBuilder copy = text;
    // Both builders append at the same position. Were the storage shared, the second append would
    // overwrite the first and one of the endings would be wrong.
    copy.append(u"copy");
    text.append(u"orig");
    EXPECT_TRUE(copy.text().view().endsWith(u"xcopy"));
    EXPECT_TRUE(text.text().view().endsWith(u"xorig"));
    // Characters outside the Basic Multilingual Plane are never cut.
    TextBuilder emoji;
    // This character takes two UTF-16 units, so trimming the spaces beside it must not take one
    // half along.
    emoji.append(u" \U0001F600 ");
    EXPECT_EQ(emoji.trimmed(), s("\U0001F600"));
}

TEST(TextBuilder, TrimsGeneratedPiecesAsTheWholeTextTrims)
{
    // Mixes plain and Unicode white space, pieces with spaces at their ends or inside, a surrogate
    // pair and an empty string, so that white space can turn from trailing to inner as more
    // follows.
    const QString pieces[] = {QStringLiteral(" "),       QStringLiteral("\n"),         QStringLiteral("\u00a0"),
                              QStringLiteral("\u2028"),  QStringLiteral("\u3000\t"),   QStringLiteral("a"),
                              QStringLiteral("b c"),     QStringLiteral(" d "),        QStringLiteral("\U0001F600"),
                              QStringLiteral("\u00a0e\u2029"), QString()};
    // A fixed seed makes each run produce the same pieces, so a failure can be repeated.
    std::mt19937 random(20261229);
    for (int round = 0; round < 300; ++round) {
        TextBuilder text;
        QString whole;
        // Takes 0 to 11 pieces; a round of none checks nothing.
        for (int n = int(random() % 12); n > 0; --n) {
            const QString &piece = pieces[random() % std::size(pieces)];
            text.append(piece);
            whole += piece;
            // Checked after every piece, not just at the end, since the builder must be right at
            // each step of a stream. The assertion ends the test at the first mismatch, and prints
            // the text that caused it.
            ASSERT_EQ(text.trimmed(), whole.trimmed()) << whole.toStdString();
            ASSERT_EQ(text.text(), whole);
        }
    }
}

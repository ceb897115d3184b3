/*
 * Checks how a processor splits a streamed reply into answer and reasoning when think tags may be
 * cut anywhere between chunks. Text goes in through process(), which returns what can be decided
 * so far, and flush() at the end returns whatever was held back. The first test fixes the output
 * of each single chunk, the second looks at the state between chunks, and the third joins all the
 * output and asks that it be the same at every split point.
 */
#include "LLMClients/ThinkTagProcessor.h"
#include "LLMClients/TestText.h"
#include "Printers.h"

#include <gtest/gtest.h>

using namespace velmora;
using R = ThinkTagProcessor::Result;

using velmora::test::s;
using velmora::test::jpegBytes;

namespace {

// The answer comes first and the reasoning second, in every expected pair below.
R r(const char *content, const char *reasoning) { return {s(content), s(reasoning)}; }

} // namespace

TEST(ThinkTagProcessor, ChunkByChunk)
{
    struct Case {
        const char *name;
        bool startsInReasoning;
        std::vector<std::pair<const char *, R>> chunks;
        // What the first flush() returns: text held because it could still have become a tag.
        R flushed;
    };
    // A first chunk that begins with '<' is held whole, even when it contains a complete block,
    // and is settled by a later chunk or by the flush. So "<think>a</think>b" returns nothing, and
    // the next chunk "c" brings "bc" and "a" together. Inside reasoning only an end that could
    // begin the closing tag is held: "abc</th" returns "abc". After the block, or once plain text
    // has begun, tags are ordinary text.
    const Case cases[] = {
        {"a think block then the answer", false,
         {{"<think>", r("", "")}, {"\nreasoning", r("", "\nreasoning")}, {" more", r("", " more")}, {"</think>", r("", "")},
          {"\n\nanswer", r("\n\nanswer", "")}},
         r("", "")},
        {"plain text passes, later tags included", false,
         {{"Hello", r("Hello", "")}, {" <think>x</think>", r(" <think>x</think>", "")}}, r("", "")},
        {"a block after a line break is not recognised", false, {{"\n<think>a</think>", r("\n<think>a</think>", "")}}, r("", "")},
        {"the opening tag cut into pieces", false,
         {{"<", r("", "")}, {"thi", r("", "")}, {"nk>Hi", r("", "Hi")}}, r("", "")},
        {"a start that turns out not to be the tag", false,
         {{"<p>Hello", r("", "")}, {" world", r("<p>Hello world", "")}, {"<think>", r("<think>", "")}}, r("", "")},
        {"a start that never closes is held to the end", false, {{"< 5 apples", r("", "")}, {" and more", r("", "")}},
         r("< 5 apples and more", "")},
        {"the closing tag cut into pieces", false,
         {{"<think>", r("", "")}, {"abc</th", r("", "abc")}, {"ink>Answer", r("Answer", "")}}, r("", "")},
        {"a held '<' that is not the closing tag", false,
         {{"<think>x<", r("", "")}, {"b>", r("", "x<b>")}}, r("", "")},
        {"the prompt opened the block", true, {{"abc</think>def", r("def", "abc")}, {"<think>g", r("<think>g", "")}}, r("", "")},
        {"open and close in the held start", false, {{"<think>a</think>b", r("", "")}, {"c", r("bc", "a")}}, r("", "")},
        {"line breaks stay where they are", false,
         {{"<think>", r("", "")}, {"\n\n</think>\n\nHi", r("\n\nHi", "\n\n")}}, r("", "")},
        {"flush inside reasoning returns the held end", false, {{"<think>x</thi", r("", "")}}, r("", "x</thi")},
        {"flush inside reasoning, block opened earlier", false, {{"<think>", r("", "")}, {"x</thi", r("", "x")}}, r("", "</thi")},
        {"an empty first chunk changes nothing", false, {{"", r("", "")}, {"<think>", r("", "")}, {"r", r("", "r")}}, r("", "")},
        {"other letter cases are not tags", false, {{"<THINK>a</THINK>", r("", "")}, {"b", r("<THINK>a</THINK>b", "")}}, r("", "")},
        // A reply that came in one piece is held whole; the end still reads its block.
        {"a whole reply in one chunk", false, {{"<think>plan</think>Answer", r("", "")}}, r("Answer", "plan")},
        {"a whole reply whose block never closes", false, {{"<think>plan</th", r("", "")}}, r("", "plan</th")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ThinkTagProcessor processor(c.startsInReasoning);
        for (const auto &[chunk, expected] : c.chunks)
            EXPECT_EQ(processor.process(s(chunk)), expected) << "chunk " << chunk;
        EXPECT_EQ(processor.flush(), c.flushed);
        // The first flush must empty the buffers, or held text would come out twice.
        EXPECT_EQ(processor.flush(), R{}) << "a second flush has nothing left";
    }
}

TEST(ThinkTagProcessor, StatesAfterTheBlock)
{
    ThinkTagProcessor processor;
    EXPECT_TRUE(processor.isFirstChunk());
    processor.process(s("<think>a"));
    EXPECT_FALSE(processor.isFirstChunk());
    // The second chunk is needed before asking about reasoning, since the first one is held while
    // it begins with '<'.
    processor.process(s("b"));
    EXPECT_TRUE(processor.isCollectingReasoning());
    processor.process(s("</think>c"));
    EXPECT_FALSE(processor.isCollectingReasoning());
    EXPECT_TRUE(processor.ignoreThinkTags());
    EXPECT_TRUE(processor.hasProcessedFirstThink());

    // When the prompt has already opened the block there is no opening tag to wait for, so the
    // processor begins in reasoning and skips the handling of the first chunk.
    ThinkTagProcessor reasoning(true);
    EXPECT_TRUE(reasoning.isCollectingReasoning());
    EXPECT_FALSE(reasoning.isFirstChunk());
    reasoning.process(s("x</th"));
    EXPECT_EQ(reasoning.reasoningBuffer(), s("</th"));
    // The closing tag has 8 characters, so at most 7 of them can be waiting for the rest.
    EXPECT_LE(reasoning.reasoningBuffer().size(), 7);
}

// Whatever the chunking, the answer and the reasoning come out the same.
TEST(ThinkTagProcessor, SameResultAtEverySplitPoint)
{
    const std::tuple<const char *, const char *, const char *> replies[] = {
        // reply, answer, reasoning
        {"<think>\nLet me think.\n</think>\n\nThe answer is 4.", "\n\nThe answer is 4.", "\nLet me think.\n"},
        {"<think>a < b and c > d</think>done", "done", "a < b and c > d"},
        {"<think>unclosed reasoning </thin", "", "unclosed reasoning </thin"},
        {"No tags at all", "No tags at all", ""},
        {"Plain <think>x</think>", "Plain <think>x</think>", ""},
        {"<p>markup first</p>", "<p>markup first</p>", ""},
        {"<think></think>", "", ""},
        {"<think>é ✓ 😀</think>😀", "😀", "é ✓ 😀"},
    };
    // Joins the output of all chunks and of the flush. Leaving out the flush would lose held text,
    // such as a whole reply that came in one chunk.
    auto run = [](const QStringList &chunks) {
        ThinkTagProcessor processor;
        R total;
        for (const auto &chunk : chunks) {
            const R part = processor.process(chunk);
            total.content += part.content;
            total.reasoning += part.reasoning;
        }
        const R rest = processor.flush();
        return R{total.content + rest.content, total.reasoning + rest.reasoning};
    };
    for (const auto &[reply, answer, reasoning] : replies) {
        const QString text = s(reply);
        const R expected{s(answer), s(reasoning)};
        EXPECT_EQ(run({text}), expected) << "whole: " << reply;
        // Both ends are included, so an empty chunk is also tried before and after the whole text.
        for (qsizetype i = 0; i <= text.size(); ++i)
            EXPECT_EQ(run({text.left(i), text.mid(i)}), expected) << "split at " << i << ": " << reply;
        QStringList single;
        // Steps by UTF-16 unit, so an emoji is cut into two halves in separate chunks; they must
        // come out in order to form the character again.
        for (qsizetype i = 0; i < text.size(); ++i)
            single.push_back(text.mid(i, 1));
        EXPECT_EQ(run(single), expected) << "one character at a time: " << reply;
    }
}

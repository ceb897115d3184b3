// The one-pass reader of plain chunks against the full decoder: what it takes
// it must read exactly as the full decoder does, and everything it is not sure
// about it must leave to it.
#include "Foundation/Json.h"
#include "LLMClients/ChatCompletions/PlainChunkReader.h"
#include "LLMClients/ChatDelta.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace velmora;

// Holds payloads that readPlainChunk() has to take. Each is decoded twice, once by the one-pass
// reader and once by json::parseOrdered() with ChatDelta::fromJson(), and PlainChunk::of() cuts
// the full result down to the plain form so that the two can be compared. A payload the reader
// declines fails here, even though declining is allowed in general.
TEST(PlainChunkReader, ReadsPlainChunksAsTheFullDecoderDoes)
{
    const char *payloads[] = {
        R"({"id":"chatcmpl-1","object":"chat.completion.chunk","created":1710000000,"model":"gpt-4o","system_fingerprint":"fp","choices":[{"index":0,"delta":{"role":"assistant","content":"","refusal":null},"logprobs":null,"finish_reason":null}]})",
        R"({"id":"1","object":"chat.completion.chunk","created":1,"model":"deepseek-reasoner","choices":[{"index":0,"delta":{"content":null,"reasoning_content":"Let me"},"logprobs":null,"finish_reason":null}]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"content":"a\"b\\c\/d\n\t\u00e9\ud83d\ude00\u0000"}}]})",
        "{\"created\":1,\"model\":\"m\",\"choices\":[{\"delta\":{\"content\":\"日本語 🙂 ü\"}}]}",
        R"({"created":1,"model":"m","choices":[{"delta":{},"finish_reason":"stop"}]})",
        R"({"created":1,"model":"m","choices":[],"usage":null})",
        R"({"created":1,"model":"m","choices":null})",
        R"({"created":1,"model":"m","choices":[{"delta":null,"finish_reason":""}]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"reasoning":"r","reasoningContent":"rc"},"finishReason":"length"}]})",
        R"({"created":1,"model":"m","x":{"a":[1,-2.5e3,0,1E+2,true,false,null,{"b":"c\"}"}]},"choices":[{"delta":{"content":"x","tool_calls":null}}]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"content":"one"}},{"delta":{"content":"two"},"finish_reason":"stop"}]})",
        " \r\n{ \"created\" : 1 , \"model\":\"m\" ,\n\"choices\" : [ { \"delta\" : { \"content\" : \"a\" } } ] } \n",
        R"({"created":"1","model":null,"choices":[{"delta":{"content":"bookkeeping in other forms"}}]})",
        R"({"created":1,"model":"m","Choices":[{"delta":{"content":"ignored under another name"}}]})",
        // Numbers the full decoder takes: a tiny one (read as 0), long and huge but finite ones.
        R"({"created":1,"model":"m","x":[1e-999,123456789012345678901234567890,1.7976931348623157e308],"choices":[]})",
    };
    for (const char *payload : payloads) {
        SCOPED_TRACE(payload);
        const std::optional<PlainChunk> plain = readPlainChunk(QByteArrayView(payload));
        // An ASSERT, since *plain is read below. It leaves the whole test, so the rows after a
        // failing one are not tried.
        ASSERT_TRUE(plain.has_value()) << "left to the full decoder";
        OrderedJson document = json::parseOrdered(payload);
        // One row has created as a string and model as null, forms the plain reader passes over.
        // Giving both fields ordinary values before the full decoder runs keeps the comparison on
        // what the chunk carries in its choices.
        document["created"] = 1;
        document["model"] = "m";
        const ChatDelta full = ChatDelta::fromJson(document);
        EXPECT_EQ(*plain, PlainChunk::of(full));
        // A plain chunk has no usage. The row with "usage":null is the one that matters here: null
        // must count as absent in the full decoder too, or taking the chunk would lose something.
        EXPECT_FALSE(full.usage.has_value());
    }
}

// Holds payloads for which readPlainChunk() must return nothing. Some are broken JSON, but others
// are well formed and simply carry more than a plain chunk can hold: tool calls, quotes,
// annotations, usage or an error. An empty annotations list and a null error are left as well, so
// the mere presence of such a member is enough.
TEST(PlainChunkReader, LeavesEverythingElseToTheFullDecoder)
{
    // QByteArray rather than const char *, because two rows are built by joining. The byte rows
    // are malformed UTF-8 in different ways: 0xff never occurs in it, c0 af is an overlong form
    // and ed a0 80 encodes a surrogate. The row with 100 nested brackets is valid JSON and is
    // declined for its depth. A number of 400 nines is about 1e400, beyond the largest double of
    // about 1.8e308.
    const QByteArray payloads[] = {
        "[DONE]",
        "",
        " {",
        R"({"created":1,"model":"m"} x)",
        R"({"error":{"message":"m"}})",
        R"({"created":1,"model":"m","error":null,"choices":[]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":"{"}}]}}]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"quote":[]}}]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"annotations":[]}}]})",
        R"({"created":1,"model":"m","choices":[],"usage":{"prompt_tokens":1,"completion_tokens":1,"total_tokens":2}})",
        R"({"created":1,"model":"m","choices":[{"delta":{"content":5}}]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"content":"a","content":"b"}}]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"reasoning_content":"a","reasoningContent":"b"}}]})",
        R"({"created":1,"model":"m","choices":[{"finish_reason":1}]})",
        R"({"created":1,"model":"m","choices":["x"]})",
        R"({"id":5,"created":1,"model":"m","choices":[]})",
        "{\"created\":1,\"model\":\"m\",\"choices\":[{\"delta\":{\"content\":\"\xff\"}}]}",
        "{\"created\":1,\"model\":\"m\",\"choices\":[{\"delta\":{\"content\":\"\xc0\xaf\"}}]}",
        "{\"created\":1,\"model\":\"m\",\"choices\":[{\"delta\":{\"content\":\"\xed\xa0\x80\"}}]}",
        "{\"created\":1,\"model\":\"m\",\"choices\":[{\"delta\":{\"content\":\"a\x01\"}}]}",
        R"({"created":1,"model":"m","choices":[{"delta":{"content":"\ud800"}}]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"content":"\x"}}]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"content":"a"},}]})",
        R"({"created":01,"model":"m","choices":[]})",
        R"({"created":1.,"model":"m","choices":[]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"content":"a"}}]}})",
        "{\"created\":1,\"model\":\"m\",\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + ",\"choices\":[]}",
        // Numbers beyond the range of a double: the full decoder refuses the chunk.
        R"({"x":1e999,"created":1,"model":"m","choices":[{"delta":{"content":"a"}}]})",
        R"({"created":1,"model":"m","choices":[{"delta":{"content":"a"},"index":-2.5e400}]})",
        "{\"created\":1,\"model\":\"m\",\"n\":" + QByteArray(400, '9') + ",\"choices\":[]}",
    };
    // An EXPECT, so one run reports all the payloads that were wrongly taken.
    for (const QByteArray &payload : payloads)
        EXPECT_FALSE(readPlainChunk(payload).has_value()) << payload.toStdString();
}

namespace {

// Every payload of a reply read by one PlainChunkReader, in order, against readPlainChunk().
void expectReadAsAlone(const std::vector<QByteArray> &reply)
{
    // One reader serves the whole reply, so whatever it remembers from one chunk is in play for
    // the next. A new reply starts with a new reader.
    PlainChunkReader reader;
    for (const QByteArray &payload : reply) {
        SCOPED_TRACE(payload.toStdString());
        // Null means the payload is left to the full decoder. The result is used only within this
        // round, before the reader is called again.
        const PlainChunk *chunk = reader.read(payload);
        // The reference: this call knows nothing of the chunks before it, so a difference can come
        // only from what the reader carried over.
        const std::optional<PlainChunk> alone = readPlainChunk(payload);
        // Both must agree on taking or leaving the payload before the two results can be
        // dereferenced. A failing ASSERT returns from this helper only, so the calling test goes
        // on with its next reply.
        ASSERT_EQ(chunk != nullptr, alone.has_value());
        if (chunk) {
            EXPECT_EQ(*chunk, *alone);
        }
    }
}

// Puts the token into the chunk as it stands, without adding quotes or escapes. A caller passes
// "\"Hel\"" with its quotes for a text, and can also pass null, a number, or bytes that close the
// string early: "a","content":"b" yields a delta with content twice.
QByteArray contentChunk(const QByteArray &token)
{
    return R"( {"id":"chatcmpl-1","object":"chat.completion.chunk","created":1710000000,"model":"gpt-4o","choices":[{"index":0,"delta":{"content":)"
        + token + R"(},"logprobs":null,"finish_reason":null}]})";
}

} // namespace

TEST(PlainChunkReader, ReadsAReplysChunksInTurnAsEachAlone)
{
    // The order within a reply matters, as each chunk is read after the ones before it, including
    // declined ones. In the first reply the token "a\" has its last quote escaped, so the string
    // runs on into the following members, while "a\\" ends properly and reads as a\. In the last
    // reply, the second chunk has a single quote where its neighbours have two: it fits both the
    // bytes before a text and the bytes after it, but the two overlap by one, which leaves a text
    // length of -1.
    const std::vector<std::vector<QByteArray>> replies = {
        // The same bytes around texts of every kind, and tokens that are not one string.
        {contentChunk(R"("Hel")"), contentChunk(R"("lo")"), contentChunk(R"("")"), contentChunk(R"(" wor\"ld\\")"),
         contentChunk(R"("\u00e9\ud83d\ude00")"), contentChunk("\"日本語 🙂\""), contentChunk(R"("a\")"),
         contentChunk(R"("a\\")"), contentChunk(R"("a","content":"b")"), contentChunk(R"("a"},"x":{"y":"b")"),
         contentChunk(R"(null)"), contentChunk(R"(5)"), contentChunk(R"("a" )"), contentChunk(R"("ok")"),
         contentChunk("\"\xff\""), contentChunk("\"a\x01\""), contentChunk(R"("\ud800")"), contentChunk(R"("b)"),
         contentChunk(R"(")"), contentChunk(R"("c")"), contentChunk(R"("\x")"), contentChunk(R"("d")")},
        // Texts in other members, members that change between chunks, the end.
        {R"({"created":1,"model":"m","choices":[{"delta":{"role":"assistant","content":""}}]})",
         R"({"created":1,"model":"m","choices":[{"delta":{"content":null,"reasoning_content":"Let"}}]})",
         R"({"created":1,"model":"m","choices":[{"delta":{"content":null,"reasoning_content":" me"}}]})",
         R"({"created":1,"model":"m","choices":[{"delta":{"content":"Hi","reasoning_content":null}}]})",
         R"({"created":2,"model":"m","choices":[{"delta":{"content":"!","reasoning_content":null}}]})",
         R"({"created":2,"model":"m","choices":[{"delta":{"content":"!","reasoning_content":null},"finish_reason":"stop"}]})",
         R"({"created":2,"model":"m","choices":[{"delta":{"content":"!","reasoning_content":null}}],"usage":{"total_tokens":2}})",
         R"({"created":2,"model":"m","choices":[{"delta":{"content":"?","reasoning_content":null}}]})",
         R"({"created":2,"model":"m","choices":[{"delta":{"reasoning":"r"}}]})",
         R"({"created":2,"model":"m","choices":[{"delta":{"reasoning":"s"}}]})",
         R"({"created":2,"model":"m","choices":[{"delta":{"content":"x"}},{"delta":{"content":"y"}}]})",
         R"({"created":2,"model":"m","choices":[{"delta":{"content":"x"}},{"delta":{"content":"z"}}]})",
         R"({"created":2,"model":"m","choices":[{"delta":{"content":"x"}},{"delta":{"content":5}}]})",
         R"({"error":{"message":"overloaded"}})", "[DONE]"},
        // Chunks whose text touches what is around it: the bytes before and after overlap.
        {R"({"choices":[{"delta":{"content":"ab"}}]})", R"({"choices":[{"delta":{"content":"}}]})",
         R"({"choices":[{"delta":{"content":""}}]})", R"({"choices":[{"delta":{"content":"a"}}]})"},
    };
    for (const auto &reply : replies)
        expectReadAsAlone(reply);
}

// Builds 200 replies of 30 chunks at random and expects no particular result for them:
// readPlainChunk() is the judge. Within a reply the chunks share one shape, so mostly only the
// text differs from one to the next.
TEST(PlainChunkReader, ReadsGeneratedRepliesAsEachChunkAlone)
{
    // The @ marks where the content goes. It must occur once in each shape and not in the pieces,
    // since replace() changes all occurrences.
    const QByteArray shapes[] = {
        contentChunk("@"),
        R"({"id":"1","object":"chat.completion.chunk","created":1,"model":"deepseek-reasoner","choices":[{"index":0,"delta":{"content":null,"reasoning_content":@},"logprobs":null,"finish_reason":null}]})",
        R"({"choices":[{"delta":{"content":@}}],"created":1,"model":"m","usage":null,"obfuscation":"k"})",
        " {\n \"created\" : 1 , \"model\" : \"m\" , \"choices\" : [ { \"delta\" : { \"content\" : @ } } ] }\r",
    };
    // Some pieces are valid inside a JSON string and some break it, and neighbours change each
    // other's meaning: a lone backslash followed by a lone quote makes an escaped quote.
    const QByteArray pieces[] = {"a", " ", "\\\"", "\\\\", "\\n", "\\u00e9", "\\ud83d\\ude00", "é", "日", "🙂", "\"",
                                 "\\", "\xff", "\xc3", "\x01", "\\x", "}", ",", "null", "<think>", "</think>"};
    // The seed is fixed and the standard defines this generator's sequence, so a failure comes
    // back on the next run with the same payloads.
    std::mt19937 random(20261229);
    for (int reply = 0; reply < 200; ++reply) {
        std::vector<QByteArray> payloads;
        const QByteArray &shape = shapes[random() % std::size(shapes)];
        for (int chunk = 0; chunk < 30; ++chunk) {
            QByteArray text;
            // Takes zero to three pieces, so empty texts occur too.
            for (int n = int(random() % 4); n > 0; --n)
                text += pieces[random() % std::size(pieces)];
            QByteArray payload = shape;
            // About one text in ten goes in without quotes. A bare null is then a valid value,
            // while an empty text leaves the member with no value at all.
            payload.replace("@", random() % 10 == 0 ? text : "\"" + text + "\"");
            // Now and then a byte of the chunk around the text changes.
            if (random() % 8 == 0)
                payload[qsizetype(random() % payload.size())] = "x\" {}:,0"[random() % 8];
            payloads.push_back(payload);
        }
        expectReadAsAlone(payloads);
    }
}

TEST(PlainChunkReader, AChunksTextKeptByItsConsumerStaysAsItWas)
{
    PlainChunkReader reader;
    // The payload is a temporary that is gone after this statement, so the chunk read below must
    // not point into its bytes.
    const PlainChunk *first = reader.read(contentChunk(R"("first text")"));
    ASSERT_TRUE(first && first->delta && first->delta->content);
    // A copied QString shares its characters with the source until one of them is written to. The
    // next read must therefore not write the new text over the old one in place.
    const QString kept = *first->delta->content;
    // From here on the first pointer is not used again; only the copy is.
    const PlainChunk *second = reader.read(contentChunk(R"("next")"));
    ASSERT_TRUE(second && second->delta);
    EXPECT_EQ(second->delta->content, QStringLiteral("next"));
    EXPECT_EQ(kept, QStringLiteral("first text"));
}

/*
 * Pins down what the speech code relies on: the JSON form of a recognizer chunk, the events that
 * relay() reports and the way a scripted recognizer plays its script. The relay tests pass a
 * source channel and a recorder to relay(), then compare the events in the shared Seen with what
 * the relayed stream delivers. Channels and recognizer run on coroutines, so nothing moves until a
 * test awaits or spins the event loop. A source may be filled and finished before it is handed
 * over, because its values wait in the channel.
 */
#include "Foundation/Json.h"
#include "Velmora/Speech/ScriptedSpeechRecognizer.h"
#include "Velmora/Speech/StreamRelay.h"

#include "../../support/Await.h"
#include "SpeechTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Kind = StreamRelay<int>::StreamEvent::Kind;

TEST(SpeechRecognizerChunk, EncodesInOrderAndDecodesStrictly)
{
    // Compares the exact bytes, so a change in key order fails here as much as a wrong value.
    EXPECT_EQ(json::dump(OrderedJson(SpeechRecognizerChunk{QStringLiteral("abc"), true})),
              QByteArray(R"({"transcriptionText":"abc","isFinal":true})"));

    struct Case {
        const char *json;
        bool decodes;
        SpeechRecognizerChunk chunk;
    };
    // Decoding takes the keys in either order and ignores an unknown one, but a missing key or a
    // wrong type throws DecodingError. The chunk of a failing case is never compared.
    const Case cases[] = {
        {R"({"transcriptionText":"","isFinal":false})", true, {QString(), false}},
        {R"({"isFinal":true,"transcriptionText":"hi","other":1})", true, {QStringLiteral("hi"), true}},
        {R"({"transcriptionText":"hi"})", false, {}},
        {R"({"transcriptionText":1,"isFinal":true})", false, {}},
        {R"({"transcriptionText":"hi","isFinal":"yes"})", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        if (c.decodes)
            EXPECT_EQ(json::parseOrdered(c.json).get<SpeechRecognizerChunk>(), c.chunk);
        else
            EXPECT_THROW(json::parseOrdered(c.json).get<SpeechRecognizerChunk>(), DecodingError);
    }
}

// Held by shared_ptr, since the callback keeps its own reference and can still be called after
// relay() has returned.
struct Seen {
    std::vector<Kind> kinds;
    std::vector<int> elements;
    bool sawError = false;
};

StreamRelay<int>::OnEvent recorder(std::shared_ptr<Seen> seen)
{
    return [seen](const StreamRelay<int>::StreamEvent &event) {
        // Each event adds its kind, while elements grows just for events that carry a value. Yield
        // 1, yield 2 and an error therefore give three kinds and two elements.
        seen->kinds.push_back(event.kind);
        if (event.element)
            seen->elements.push_back(*event.element);
        if (event.error)
            seen->sawError = true;
    };
}

// Takes the channel by value so that the coroutine owns it while suspended. An empty optional ends
// the loop, and a failure of the channel leaves through the co_await as an exception.
QCoro::Task<std::vector<int>> drain(EventChannel<int> channel)
{
    std::vector<int> values;
    while (std::optional<int> value = co_await channel.next())
        values.push_back(*value);
    co_return values;
}

TEST(StreamRelay, EmptySourceGivesOneDoneAndAnEmptyStream)
{
    auto [source, producer] = EventChannel<int>::create();
    producer.finish();
    auto seen = std::make_shared<Seen>();
    EventChannel<int> relayed = relay(std::move(source), recorder(seen));
    // The source is already finished here, yet no event has been reported: the relay's work starts
    // once the event loop turns in the await below.
    EXPECT_TRUE(seen->kinds.empty()) << "relay() returns before the first event";
    EXPECT_TRUE(test::await(drain(std::move(relayed))).empty());
    EXPECT_EQ(seen->kinds, std::vector<Kind>{Kind::done});
}

TEST(StreamRelay, FailureAfterTwoElementsIsSeenInOrderAndPassedOn)
{
    auto [source, producer] = EventChannel<int>::create();
    producer.yield(1);
    producer.yield(2);
    producer.fail(Error(QStringLiteral("broken")));
    auto seen = std::make_shared<Seen>();
    EventChannel<int> relayed = relay(std::move(source), recorder(seen));
    EXPECT_EQ(test::next(relayed), std::optional<int>(1));
    EXPECT_EQ(test::next(relayed), std::optional<int>(2));
    try {
        // Both elements have been taken, so this call has just the failure left to deliver and
        // must throw instead of returning an empty optional.
        test::next(relayed);
        ADD_FAILURE() << "the failure must reach the relayed stream";
    } catch (const Error &error) {
        EXPECT_EQ(error.message(), QStringLiteral("broken"));
    }
    EXPECT_EQ(seen->kinds, (std::vector<Kind>{Kind::yield, Kind::yield, Kind::error}));
    EXPECT_EQ(seen->elements, (std::vector<int>{1, 2}));
    EXPECT_TRUE(seen->sawError);
}

TEST(StreamRelay, DroppedResultDoesNotStopTheEvents)
{
    auto [source, producer] = EventChannel<int>::create();
    auto seen = std::make_shared<Seen>();
    // The returned channel dies at the end of this statement, before the source has any value. The
    // relay must go on reading without a consumer.
    relay(std::move(source), recorder(seen)); // dropped at once
    for (int i = 0; i < 3; ++i)
        producer.yield(i);
    producer.finish();
    // Three yields and one done make four events.
    ASSERT_TRUE(test::spinUntil([&] { return seen->kinds.size() == 4; }));
    EXPECT_EQ(seen->kinds.back(), Kind::done);
    EXPECT_EQ(seen->elements, (std::vector<int>{0, 1, 2}));
}

QCoro::Task<std::vector<SpeechRecognizerChunk>> chunks(SpeechChunkStream stream)
{
    std::vector<SpeechRecognizerChunk> all;
    while (std::optional<SpeechRecognizerChunk> chunk = co_await stream.next())
        all.push_back(*chunk);
    co_return all;
}

TEST(ScriptedSpeechRecognizer, PlaysItsScriptAgainstTheAudio)
{
    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("take.wav"));
    QFile file(saved);
    // The script names a recording, so an empty file is put at that path. The test looks at the
    // reported path, not at the content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    ScriptedSpeechRecognizer::Script script;
    script.partials = {{QStringLiteral("he"), false}, {QStringLiteral("hello"), false}};
    script.finals = {{QStringLiteral("Hello."), true}};
    script.savedFile = saved;
    ScriptedSpeechRecognizer recognizer(script);
    QStringList files;
    recognizer.setFileSavedCallback([&](const QString &path) { files.append(path); });

    auto [audio, producer] = AudioBufferStream::create();
    const std::int16_t samples[4] = {1, 2, 3, 4};
    for (int i = 0; i < 3; ++i)
        producer.yield(CapturedAudioBuffer{makeRecognizerBuffer(samples, 4), {}});
    producer.finish();
    SpeechChunkStream stream = test::await(recognizer.streaming(std::move(audio)));
    const std::vector<SpeechRecognizerChunk> got = test::await(chunks(std::move(stream)));
    EXPECT_EQ(got, (std::vector<SpeechRecognizerChunk>{script.partials[0], script.partials[1], script.finals[0]}));
    EXPECT_EQ(files, QStringList{saved});
    // All the audio is read, though the script has just two partials for three buffers: 3 buffers
    // of 4 frames make 12 frames.
    EXPECT_EQ(recognizer.record()->buffersRead, 3);
    EXPECT_EQ(recognizer.record()->framesRead, 12);
    EXPECT_TRUE(recognizer.record()->audioEnded);
}

} // namespace
} // namespace velmora

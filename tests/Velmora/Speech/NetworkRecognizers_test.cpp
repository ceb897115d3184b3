// The realtime recognizer against a scripted WebSocket server, the model
// transcription recognizer against a scripted OpenAI-compatible server, and
// post-processing over a scripted recognizer and chat server.
#include "Foundation/Json.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "Velmora/Speech/ElevenLabsRealtimeSpeechRecognizer.h"
#include "Velmora/Speech/LLMProcessingPipeline.h"
#include "Velmora/Speech/LLMStreamingSpeechRecognizer.h"
#include "Velmora/Speech/ScriptedSpeechRecognizer.h"

#include "../../ElevenLabs/ScriptedWebSocketServer.h"
#include "SpeechTestSupport.h"
#include "support/ScriptedHttpServer.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::await;

// The chunks, and the failure the stream ended with ("" when it finished).
struct Outcome {
    std::vector<SpeechRecognizerChunk> chunks;
    QString failure;
};

// Reads a stream to its end and turns a thrown error into text, keeping the chunks that came
// before it. The lambda captures nothing and gets the stream as a parameter, so the coroutine owns
// what it reads. The reference to outcome stays valid because await returns only when the task is
// done.
Outcome readAll(SpeechChunkStream stream)
{
    Outcome outcome;
    auto task = [](SpeechChunkStream s, Outcome &o) -> QCoro::Task<> {
        try {
            while (std::optional<SpeechRecognizerChunk> chunk = co_await s.next())
                o.chunks.push_back(*chunk);
        } catch (const std::exception &error) {
            o.failure = errorMessage(error);
        }
    };
    await(task(std::move(stream), outcome));
    return outcome;
}

// One tenth of a second of audio at the recognizer's 16 kHz: 1600 samples, all equal to value.
CapturedAudioBuffer tenth(std::int16_t value = 100)
{
    std::vector<std::int16_t> samples(1600, value);
    return CapturedAudioBuffer{makeRecognizerBuffer(samples.data(), int(samples.size())), {}};
}

// Builds a flat message with one field next to its type: ("error", "error", "boom") gives
// {"message_type":"error","error":"boom"}. The text is inserted without JSON escaping, so it must
// hold no quotes or backslashes. The three values are substituted in one pass, so a percent sign
// with a digit in the text is not expanded again.
QString frame(const char *type, const char *field, const char *text)
{
    return QStringLiteral(R"({"message_type":"%1","%2":"%3"})").arg(QLatin1String(type), QLatin1String(field), QLatin1String(text));
}

const QString started = QStringLiteral(
    R"({"message_type":"session_started","session_id":"s1","config":{"sample_rate":16000,"audio_format":"pcm_16000","model_id":"scribe_v2_realtime"}})");

// Committed text accumulates, while a partial is only shown after it and then replaced. Here "a"
// is committed, "p" shows as "ap", committing "b" drops "p" and gives "ab", and "q" shows as
// "abq". The flag is true just for the chunks that come from a commit, and the commit frame with
// timestamps counts like the plain one.
TEST(ElevenLabsRealtimeRecognizer, CommittedAndPartialTextAssembled)
{
    test::ScriptedWebSocketServer server;
    server.greetWith({started});
    // Answers the n-th audio chunk with the n-th frame.
    const QStringList answers{frame("committed_transcript", "text", "a"), frame("partial_transcript", "text", "p"),
                              frame("committed_transcript_with_timestamps", "text", "b").replace(QStringLiteral("}"), QStringLiteral(",\"words\":[]}")),
                              frame("partial_transcript", "text", "q")};
    server.onMessage([answers](QWebSocket &peer, const QString &, int index) {
        // The bound matters for the fifth message, the closing commit, which gets no answer.
        if (index < answers.size())
            peer.sendTextMessage(answers.at(index));
    });
    ElevenLabsRealtimeSpeechRecognizer recognizer(QStringLiteral("key"), server.endpoint());
    recognizer.setDrainTime(std::chrono::milliseconds(100));
    auto [audio, producer] = AudioBufferStream::create();
    SpeechChunkStream stream = await(recognizer.streaming(std::move(audio)));
    for (int i = 0; i < 4; ++i)
        producer.yield(tenth());
    // All four chunks must have arrived before the audio ends, so that each has drawn its answer
    // and the commit is sure to be the fifth message.
    ASSERT_TRUE(test::spinUntil([&] { return server.received().size() == 4; }));
    producer.finish();
    const Outcome outcome = readAll(std::move(stream));
    EXPECT_EQ(outcome.failure, QString());
    EXPECT_EQ(outcome.chunks, (std::vector<SpeechRecognizerChunk>{{QStringLiteral("a"), true},
                                                                 {QStringLiteral("ap"), false},
                                                                 {QStringLiteral("ab"), true},
                                                                 {QStringLiteral("abq"), false}}));
    ASSERT_EQ(server.received().size(), 5);
    // The sample 100 is 0x0064, sent low byte first as 64 00. The six bytes 64 00 64 00 64 00
    // encode to ZABkAGQA; big-endian samples would start differently.
    EXPECT_TRUE(server.received().at(0).contains(QStringLiteral("\"audio_base_64\":\"ZABkAGQA"))) << "Int16 little-endian";
    // The end of the audio is announced by a message of its own, with no samples and commit set,
    // after the four that carry sound.
    EXPECT_EQ(server.received().last(),
              QStringLiteral(R"({"message_type":"input_audio_chunk","audio_base_64":"","commit":true,"sample_rate":16000})"));
    EXPECT_EQ(server.requests().first().rawHeader("xi-api-key"), QByteArray("key"));
    ASSERT_TRUE(test::spinUntil([&] { return server.closedCount() == 1; })) << "the session disconnects";
    // This error is thrown to the caller directly, unlike failures during streaming, which arrive
    // through the stream.
    EXPECT_THROW(await(recognizer.transcribe(QStringLiteral("/tmp/x.wav"))), ElevenLabsRecognizerError);
}

// An error frame from the service has to end the chunk stream with a message whose prefix depends
// on the frame's type, followed by the service's own text. No commit may follow, since the session
// has already failed.
TEST(ElevenLabsRealtimeRecognizer, ServiceErrorsEndTheStreamWithoutAFinalCommit)
{
    struct Case {
        QString reply;
        const char *failure;
    };
    const Case cases[] = {
        {frame("auth_error", "error", "bad key"), "ElevenLabs authentication failed: bad key"},
        {frame("quota_exceeded_error", "error", "spent"), "ElevenLabs quota exceeded: spent"},
        {frame("error", "error", "boom"), "ElevenLabs API error: boom"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure);
        test::ScriptedWebSocketServer server;
        server.greetWith({started});
        // The handler captures its own copy of the reply, so it does not depend on the loop's
        // case.
        const QString reply = c.reply;
        server.onMessage([reply](QWebSocket &peer, const QString &, int index) {
            if (index == 0)
                peer.sendTextMessage(reply);
        });
        ElevenLabsRealtimeSpeechRecognizer recognizer(QStringLiteral("key"), server.endpoint());
        recognizer.setDrainTime(std::chrono::milliseconds(50));
        auto [audio, producer] = AudioBufferStream::create();
        SpeechChunkStream stream = await(recognizer.streaming(std::move(audio)));
        producer.yield(tenth());
        // The audio producer is still open here, so it is the service's error that ends the
        // stream, not the end of the audio.
        const Outcome outcome = readAll(std::move(stream));
        EXPECT_EQ(outcome.failure, QString::fromLatin1(c.failure));
        producer.yield(tenth()); // the loop ends at the next buffer
        ASSERT_TRUE(test::spinUntil([&] { return server.closedCount() == 1; }));
        // Checks every message the server got, including anything sent for the second buffer.
        for (const QString &sent : server.received())
            EXPECT_FALSE(sent.contains(QStringLiteral("\"commit\":true")));
    }
}

// A close by the server becomes the stream's failure, with the reason and the numeric code. When
// the reason is empty the colon is left out too, as in the 1001 case.
TEST(ElevenLabsRealtimeRecognizer, AServerThatClosesTheSessionSaysWhy)
{
    struct Case {
        QWebSocketProtocol::CloseCode code;
        const char *reason;
        const char *failure;
    };
    const Case cases[] = {
        {QWebSocketProtocol::CloseCodeBadOperation /* 1011 */, "internal error",
         "The server closed the connection: internal error (1011)"},
        {QWebSocketProtocol::CloseCodeGoingAway, "", "The server closed the connection (1001)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure);
        test::ScriptedWebSocketServer server;
        server.greetWith({started});
        server.onMessage([&c](QWebSocket &peer, const QString &, int index) {
            if (index == 0)
                peer.close(c.code, QString::fromLatin1(c.reason));
        });
        ElevenLabsRealtimeSpeechRecognizer recognizer(QStringLiteral("key"), server.endpoint());
        recognizer.setDrainTime(std::chrono::milliseconds(50));
        auto [audio, producer] = AudioBufferStream::create();
        SpeechChunkStream stream = await(recognizer.streaming(std::move(audio)));
        producer.yield(tenth());
        // The second buffer must come after the close, so that the recognizer has a write to a
        // closed connection. The failure reported must still be the server's reason and not a
        // secondary write error.
        ASSERT_TRUE(test::spinUntil([&] { return server.closedCount() == 1; }));
        producer.yield(tenth()); // written after the close
        producer.finish();
        EXPECT_EQ(readAll(std::move(stream)).failure, QString::fromLatin1(c.failure));
    }
}

// When the WebSocket handshake fails, streaming() still hands back a stream, and the failure is
// read from it. The two scripted replies are used in order, one per loop pass: a 401 response,
// then a connection closed without an answer.
TEST(ElevenLabsRealtimeRecognizer, ConnectionFailuresEndTheStream)
{
    test::ScriptedHttpServer refusing;
    refusing.enqueue(test::HttpScript::json(401, R"({"detail":"no"})"));
    refusing.enqueue(test::HttpScript().close());
    for (const char *expected : {"HTTP 401: Unauthorized", ""}) {
        SCOPED_TRACE(expected);
        ElevenLabsRealtimeSpeechRecognizer recognizer(QStringLiteral("key"), QStringLiteral("http://127.0.0.1:%1").arg(refusing.port()));
        auto [audio, producer] = AudioBufferStream::create();
        // No audio is yielded and the producer is not finished, so the stream has to end from the
        // connection failure alone.
        const Outcome outcome = readAll(await(recognizer.streaming(std::move(audio))));
        EXPECT_TRUE(outcome.chunks.empty());
        // An empty expectation means that some failure text is required but its wording is not
        // fixed.
        if (*expected)
            EXPECT_EQ(outcome.failure, QString::fromLatin1(expected));
        else
            EXPECT_FALSE(outcome.failure.isEmpty()) << "a close before the open fails the session";
    }
}

// The done event carries a full stop that the deltas lack, so a test can tell whether the final
// chunk uses the event's own text or just the joined deltas.
const QByteArray streamedAnswer = "data: {\"type\":\"transcript.text.delta\",\"delta\":\"Nice to\"}\n\n"
                                  "data: {\"type\":\"transcript.text.delta\",\"delta\":\" meet you\"}\n\n"
                                  "data: {\"type\":\"transcript.text.done\",\"text\":\"Nice to meet you.\"}\n\n";

// Wraps a body as a successful server-sent event response; the body must already hold complete
// events, each ended by a blank line.
test::HttpScript eventStream(const QByteArray &body)
{
    return test::HttpScript().head(200, {{"Content-Type", "text/event-stream"}}).body(body);
}

// The audio goes to a file in the folder first and is uploaded only when the audio stream ends.
// The reply's deltas are joined, so each chunk holds the whole text so far and a consumer can
// replace what it shows. The last chunk is the done event's text, marked final.
TEST(LLMStreamingSpeechRecognizer, RecordsThenUploadsAndStreamsTheText)
{
    QTemporaryDir folder;
    test::ScriptedHttpServer server;
    server.enqueue(eventStream(streamedAnswer));
    auto client = std::make_shared<OpenAIClient>(QStringLiteral("sk"), std::nullopt, std::nullopt, QStringList{},
                                                 QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()));
    LLMStreamingSpeechRecognizer recognizer(client, QStringLiteral("gpt-4o-transcribe"), folder.path());
    QStringList saved;
    recognizer.setFileSavedCallback([&](const QString &path) { saved.append(path); });
    auto [audio, producer] = AudioBufferStream::create();
    SpeechChunkStream stream = await(recognizer.streaming(std::move(audio)));
    for (int i = 0; i < 5; ++i)
        producer.yield(tenth());
    // Runs the event loop for a while, so that a request sent too early would have time to reach
    // the server and be counted.
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(server.requestCount(), 0) << "nothing is sent while the user speaks";
    producer.finish();
    const Outcome outcome = readAll(std::move(stream));
    EXPECT_EQ(outcome.failure, QString());
    EXPECT_EQ(outcome.chunks, (std::vector<SpeechRecognizerChunk>{{QStringLiteral("Nice to"), false},
                                                                 {QStringLiteral("Nice to meet you"), false},
                                                                 {QStringLiteral("Nice to meet you."), true}}));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(saved.first()));
    ASSERT_EQ(server.requestCount(), 1);
    const QByteArray upload = server.requests().first().body;
    // The upload carries the bare name of the saved file, without its folder.
    EXPECT_TRUE(upload.contains(("filename=\"" + QFileInfo(saved.first()).fileName() + "\"").toUtf8()));
    // RIFF is the marker that opens a WAV file, so the file's content is in the body and not just
    // its name.
    EXPECT_TRUE(upload.contains("RIFF"));
    EXPECT_FALSE(upload.contains("name=\"language\""));
    // A long recording is never held in memory: it is read from its file as it goes out.
    EXPECT_TRUE(server.requests().first().chunked);

    // Transcribing an existing file takes the same upload path and yields the same three chunks.
    // Each request uses up one scripted reply, so another is queued first.
    server.enqueue(eventStream(streamedAnswer));
    EXPECT_EQ(readAll(await(recognizer.transcribe(saved.first()))).chunks.size(), 3u);
    ASSERT_EQ(server.requestCount(), 2);
    const auto again = server.requests().at(1);
    EXPECT_TRUE(again.chunked);
    // The multipart boundaries and form fields come on top of the file, so a body that holds the
    // whole file must be larger than it.
    EXPECT_GT(again.bodySize, QFileInfo(saved.first()).size());
}

// Both an empty recording and a missing file are reported through the stream as a failure, and
// neither may reach the server, which has no reply scripted.
TEST(LLMStreamingSpeechRecognizer, NoAudioAndUnreadableFiles)
{
    QTemporaryDir folder;
    test::ScriptedHttpServer server;
    auto client = std::make_shared<OpenAIClient>(QStringLiteral("sk"), std::nullopt, std::nullopt, QStringList{},
                                                 QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()));
    LLMStreamingSpeechRecognizer recognizer(client, QStringLiteral("whisper-1"), folder.path());
    int saved = 0;
    recognizer.setFileSavedCallback([&](const QString &) { ++saved; });
    auto [audio, producer] = AudioBufferStream::create();
    // Finished before streaming begins, so the recognizer meets the end of the audio without a
    // single buffer.
    producer.finish();
    EXPECT_FALSE(readAll(await(recognizer.streaming(std::move(audio)))).failure.isEmpty());
    EXPECT_EQ(saved, 0) << "no callback for a file that does not exist";
    EXPECT_FALSE(readAll(await(recognizer.transcribe(folder.filePath(QStringLiteral("missing.wav"))))).failure.isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

// The recognizer's chunks are held back until its stream ends, and then one chat request is made.
// The partial "hel" is superseded by the final "hello", which becomes the content of the first
// message. Reply chunks accumulate like recognized text: "Bon" and then "jour" end as "Bonjour".
TEST(LLMProcessingPipeline, AnswersTheFinalTextOnceRecognitionEnded)
{
    test::ScriptedHttpServer server;
    server.enqueue(eventStream("data: {\"choices\":[{\"delta\":{\"content\":\"Bon\"}}]}\n\n"
                               "data: {\"choices\":[{\"delta\":{\"content\":\"jour\"}}]}\n\n"
                               "data: [DONE]\n\n"));
    auto client = std::make_shared<OpenAIClient>(QStringLiteral("sk"), std::nullopt, std::nullopt, QStringList{},
                                                 QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()));
    auto [recognized, producer] = SpeechChunkStream::create();
    // The pipeline is a temporary that is gone after this statement, so the work behind the
    // returned channel must not rely on the pipeline object still existing.
    EventChannel<LLMProcessingChunk> replies = LLMProcessingPipeline(client, QStringLiteral("gpt-4o")).process(std::move(recognized));
    producer.yield({QStringLiteral("hel"), false});
    producer.yield({QStringLiteral("hello"), true});
    // The final chunk is already queued at this point; it is the end of the recognizer's stream,
    // not the final flag, that releases the request.
    test::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(server.requestCount(), 0) << "no request while recognition goes on";
    producer.finish();
    QStringList texts;
    // The channel is passed by reference and so must outlive the coroutine, which holds because
    // await blocks until the reading is over.
    auto read = [](EventChannel<LLMProcessingChunk> &c, QStringList &out) -> QCoro::Task<> {
        while (std::optional<LLMProcessingChunk> chunk = co_await c.next())
            out.append(chunk->text);
    };
    await(read(replies, texts));
    EXPECT_EQ(texts.last(), QStringLiteral("Bonjour"));
    ASSERT_EQ(server.requestCount(), 1);
    const Json sent = json::parse(server.requests().first().body);
    EXPECT_EQ(sent["messages"][0]["content"], "hello") << "the recognized text reaches the model";
    EXPECT_EQ(sent["stream_options"]["include_usage"], true);
}

// A recognizer's failure passes through the pipeline to whoever reads the replies, and the model
// is not asked anything.
TEST(LLMProcessingPipeline, AFailingRecognizerSendsNothing)
{
    test::ScriptedHttpServer server;
    auto client = std::make_shared<OpenAIClient>(QStringLiteral("sk"), std::nullopt, std::nullopt, QStringList{},
                                                 QStringLiteral("http://127.0.0.1:%1/v1").arg(server.port()));
    auto [recognized, producer] = SpeechChunkStream::create();
    // The failure is placed in the stream before the pipeline starts to read, and it must still be
    // delivered.
    producer.fail(Error(QStringLiteral("mic")));
    EventChannel<LLMProcessingChunk> replies = LLMProcessingPipeline(client, QStringLiteral("gpt-4o")).process(std::move(recognized));
    auto read = [](EventChannel<LLMProcessingChunk> &c) -> QCoro::Task<> {
        // Chunks are ignored; reading on is what brings the stored error out as an exception from
        // next().
        while (co_await c.next()) {
        }
    };
    EXPECT_THROW(await(read(replies)), Error);
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
} // namespace velmora

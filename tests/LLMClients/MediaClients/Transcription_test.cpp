// The vendors' transcription clients end to end against the scripted server,
// with a recording espeak-ng speaks: the upload each sends, whisper's whole
// answer, streamed pieces, refusals, and a reader that stops early.
#include "LLMClients/MediaClients/MediaTestSupport.h"
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "LLMClients/VendorClients/CloudLLMClient.h"
#include "LLMClients/VendorClients/GroqClient.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "LLMClients/VendorClients/OpenRouterClient.h"
#include "LLMClients/VendorClients/VolcanoClient.h"
#include "OpenAISDK/OpenAIError.h"
#include "support/Memory.h"
#include "support/MultipartForm.h"
#include "support/TempDir.h"

#include <QFile>
#include <QTimer>

#include <cstdio>

using namespace velmora;
using namespace velmora::test;

namespace {

// The bare address without a trailing slash; each test appends the base path its client needs.
QString origin(const ScriptedHttpServer &server)
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.port());
}

// Turns chunks into short lines that can be compared as a list. A chunk that is not a delta is
// read as the final one, so the helper relies on every chunk being one of the two. The text is
// kept exactly: a delta of " meet you." becomes "delta  meet you." with two spaces.
QStringList describe(const QList<TranscriptionChunk> &chunks)
{
    QStringList out;
    for (const auto &chunk : chunks)
        out.append(chunk.asDelta() ? QStringLiteral("delta ") + chunk.asDelta()->text : QStringLiteral("done ") + chunk.asDone()->text);
    return out;
}

// Two deltas whose texts join to the text of the closing event. The blank line after each data
// line ends that event, and the stream finishes with the done event, without a [DONE] marker. The
// usage is there to be accepted; describe() does not show it.
const QByteArray streamedAnswer = "data: {\"type\":\"transcript.text.delta\",\"delta\":\"Nice to\"}\n\n"
                                  "data: {\"type\":\"transcript.text.delta\",\"delta\":\" meet you.\"}\n\n"
                                  "data: {\"type\":\"transcript.text.done\",\"text\":\"Nice to meet you.\","
                                  "\"usage\":{\"type\":\"tokens\",\"input_tokens\":20,\"output_tokens\":6,\"total_tokens\":26}}\n\n";

} // namespace

TEST(Transcription, WhisperUploadsOnceAndAnswersWhole)
{
    // The same bytes are uploaded and later compared with the form's file field, so the recording
    // must pass through the multipart encoding unchanged.
    const QByteArray wav = spokenWav(QStringLiteral("nice to meet you"));
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, R"({"text":"Nice to meet you."})"));
    server.enqueue(HttpScript::json(200, R"({"text":"Nice to meet you."})"));
    GroqClient groq(QStringLiteral("k"), {}, origin(server) + QStringLiteral("/openai/v1"));
    // The second name is in mixed case, so this also checks that a whisper model is recognised
    // whatever its capitals. Both names must take the path that answers whole.
    for (const char *model : {"whisper-large-v3", "Whisper-Large-V3-Turbo"}) {
        const auto got = await(readAll(groq.transcribe({QString::fromUtf8(model), QStringLiteral("nice.wav"), wav, QStringLiteral("en")})));
        ASSERT_FALSE(got.error) << got.errorText().toStdString();
        // A whole answer still comes through the channel, as a single done chunk with no delta
        // before it. Readers can therefore treat whisper and streamed models alike.
        EXPECT_EQ(describe(got.values), QStringList{QStringLiteral("done Nice to meet you.")}) << model;
    }
    // Two models and two requests: one upload for each call. The check also has to stop the test
    // here on failure, since the lines below read the first request.
    ASSERT_EQ(server.requestCount(), 2);
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.path, "/openai/v1/audio/transcriptions");
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer k"));
    // The boundary is chosen by the sender, so only the part before it can be compared. A missing
    // header becomes an empty string and fails the check instead of throwing.
    EXPECT_TRUE(sent.header("Content-Type").value_or(QByteArray()).startsWith("multipart/form-data; boundary="));
    const auto fields = formFields(sent);
    EXPECT_EQ(fields.value("file"), wav);
    EXPECT_EQ(fields.value("model"), "whisper-large-v3");
    EXPECT_EQ(fields.value("language"), "en");
    EXPECT_EQ(fields.value("response_format"), "json");
    // A whisper request asks for plain JSON and leaves the stream field out altogether, rather
    // than sending it as "false". The streamed test below checks the opposite pairing: a stream
    // field and no response_format.
    EXPECT_FALSE(fields.contains("stream"));
}

TEST(Transcription, StreamedModelsArriveInPieces)
{
    const QByteArray wav = spokenWav(QStringLiteral("nice to meet you"));
    ScriptedHttpServer server;
    server.enqueue(eventStreamScript(streamedAnswer));
    OpenAIClient openAI(QStringLiteral("sk"), std::nullopt, std::nullopt, {}, origin(server) + QStringLiteral("/v1"));
    // The language is left out of the request here, so that the form can be checked for having no
    // such field.
    const auto got = await(readAll(openAI.transcribe({QStringLiteral("gpt-4o-transcribe"), QStringLiteral("a.wav"), wav})));
    ASSERT_FALSE(got.error) << got.errorText().toStdString();
    // The deltas arrive as sent, including the leading space of the second one, and the done chunk
    // repeats the full text. Code that shows the deltas must replace them with the final text, not
    // append it, or the sentence would appear twice.
    EXPECT_EQ(describe(got.values), (QStringList{"delta Nice to", "delta  meet you.", "done Nice to meet you."}));
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.path, "/v1/audio/transcriptions");
    EXPECT_EQ(sent.header("Accept"), QByteArray("text/event-stream"));
    const auto fields = formFields(sent);
    EXPECT_EQ(fields.value("stream"), "true");
    EXPECT_FALSE(fields.contains("language")) << "no language given, none sent";
    EXPECT_FALSE(fields.contains("response_format"));
    EXPECT_EQ(fields.value("file"), wav);
}

// The URL and headers of each client that transcribes.
TEST(Transcription, EachClientsEndpointAndHeaders)
{
    // The factory receives the address of the server made for its row. A header paired with
    // nullopt must be missing from the request; the others must match exactly.
    const struct Row {
        const char *name;
        std::function<std::shared_ptr<TranscriptionClient>(const QString &)> make;
        const char *model;
        QByteArray path;
        QByteArray query;
        QList<QPair<QByteArray, std::optional<QByteArray>>> headers;
    } rows[] = {
        {"Azure: the deployment and its api-version",
         [](const QString &o) {
             // The deployment "stt" is found from the model name and becomes part of the path. The
             // api-version expected here, 2024-12-01-preview, differs from the 2024-02-15-preview
             // that the same client sends for speech, so the two cannot share one constant.
             return std::make_shared<AzureOpenAIClient>(QStringLiteral("az"), o,
                                                        QList<AzureDeployment>{{QStringLiteral("stt"), QStringLiteral("gpt-4o-transcribe")}});
         },
         "gpt-4o-transcribe", "/openai/deployments/stt/audio/transcriptions", "api-version=2024-12-01-preview",
         {{"api-key", "az"}, {"Authorization", std::nullopt}}},
        {"OpenRouter: the key and the attribution headers",
         [](const QString &o) { return std::make_shared<OpenRouterClient>(QStringLiteral("k"), QStringList(), o + "/api/v1"); },
         "gpt-4o-transcribe", "/api/v1/audio/transcriptions", "",
         {{"Authorization", "Bearer k"}, {"X-Title", "Velmora"}}},
        {"Volcano: the model as given, not mapped",
         [](const QString &o) {
             // The map holds "ep-1" for this model, so a client that applied it here would send
             // "ep-1" and fail the check on the form's model field.
             return std::make_shared<VolcanoClient>(QStringLiteral("k"),
                                                    QMap<QString, QString>{{QStringLiteral("ep-1"), QStringLiteral("gpt-4o-transcribe")}}, o);
         },
         "gpt-4o-transcribe", "/audio/transcriptions", "", {{"Authorization", "Bearer k"}}},
        {"A compatible server without a key",
         [](const QString &o) { return std::make_shared<OpenAICompatibleClient>(o + "/v1", QString()); }, "gpt-4o-transcribe",
         "/v1/audio/transcriptions", "", {{"Authorization", std::nullopt}}},
        {"The cloud: its headers, but the form's content type and the stream's accept",
         [](const QString &o) { return std::make_shared<CloudLLMClient>(QStringLiteral("t"), o + "/1.1", o); },
         "gpt-4o-transcribe", "/1.1/audio/transcriptions", "",
         {{"Authorization", "Bearer t"}, {"Accept", "text/event-stream"}, {"Connection", "keep-alive"}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        server.enqueue(eventStreamScript(streamedAnswer));
        const auto client = row.make(origin(server));
        // Four bytes stand for the recording, because the scripted answer does not depend on the
        // upload. These rows check only the address, the headers and the form.
        const auto got = await(readAll(client->transcribe({QString::fromUtf8(row.model), QStringLiteral("a.wav"), "RIFF"})));
        ASSERT_FALSE(got.error) << got.errorText().toStdString();
        const RecordedRequest sent = server.requests().at(0);
        EXPECT_EQ(sent.path, row.path);
        EXPECT_EQ(sent.query, row.query);
        EXPECT_EQ(formFields(sent).value("model"), QByteArray(row.model));
        // A multipart body can be split only with the boundary named in this header. A client with
        // a fixed header set of its own, like the cloud's, must therefore let the form's content
        // type win.
        EXPECT_TRUE(sent.header("Content-Type").value_or(QByteArray()).startsWith("multipart/form-data"));
        for (const auto &[name, value] : row.headers)
            EXPECT_EQ(sent.header(name), value) << name.toStdString();
    }

    // The cloud with a whisper model: only the content type is the form's.
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, R"({"text":"ok"})"));
    CloudLLMClient cloud(QStringLiteral("t"), origin(server) + QStringLiteral("/1.1"));
    ASSERT_FALSE(await(readAll(cloud.transcribe({QStringLiteral("whisper-1"), QStringLiteral("a.wav"), "RIFF"}))).error);
    // The reply was plain JSON and the model a whisper one, yet the accept header is still the one
    // from the cloud's own header set.
    EXPECT_EQ(server.requests().at(0).header("Accept"), QByteArray("text/event-stream"));
}

TEST(Transcription, RefusalsAndErrorEvents)
{
    // The code and the message both appear in the expected text, as "Error <code>: <message>".
    const QByteArray refusal = R"({"error":{"message":"Incorrect API key provided","code":"invalid_api_key"}})";
    ScriptedHttpServer server;
    GroqClient groq(QStringLiteral("k"), {}, origin(server));

    // A streamed model is refused by the call itself; a whisper model by its stream.
    server.enqueue(HttpScript::json(401, refusal));
    // callFailure awaits the call and never reads the channel, so this passes only if the refusal
    // is thrown before a channel is handed over.
    EXPECT_EQ(callFailure(groq.transcribe({QStringLiteral("gpt-4o-transcribe"), QStringLiteral("a.wav"), "RIFF"})),
              QStringLiteral("Error invalid_api_key: Incorrect API key provided"));
    server.enqueue(HttpScript::json(401, refusal));
    // readAll gathers failures of the call and of the stream alike, which suits a refusal that
    // appears only once the channel is read.
    const auto whisper = await(readAll(groq.transcribe({QStringLiteral("whisper-1"), QStringLiteral("a.wav"), "RIFF"})));
    EXPECT_TRUE(whisper.values.isEmpty());
    EXPECT_EQ(whisper.errorText(), QStringLiteral("Error invalid_api_key: Incorrect API key provided"));

    // An error event after a piece: the piece, then the error.
    server.enqueue(eventStreamScript("data: {\"type\":\"transcript.text.delta\",\"delta\":\"Nice\"}\n\n"
                                     "data: {\"error\":{\"message\":\"audio too long\",\"code\":\"invalid_audio\"}}\n\n"));
    // The reply starts with status 200, so the call succeeds and the error can come only through
    // the stream. The piece already delivered must survive it: a reader gets "Nice" first and the
    // failure afterwards.
    const auto broken = await(readAll(groq.transcribe({QStringLiteral("gpt-4o-transcribe"), QStringLiteral("a.wav"), "RIFF"})));
    EXPECT_EQ(describe(broken.values), QStringList{QStringLiteral("delta Nice")});
    EXPECT_EQ(broken.errorText(), QStringLiteral("Error invalid_audio: audio too long"));

    // No usable address: nothing sent.
    GroqClient nowhere(QStringLiteral("k"), {}, QString());
    EXPECT_EQ(callFailure(nowhere.transcribe({QStringLiteral("whisper-1"), QStringLiteral("a.wav"), "RIFF"})),
              QStringLiteral("Invalid domain"));
    // Three requests for the three replies queued above; the client without an address added none.
    EXPECT_EQ(server.requestCount(), 3);
}

// A reader that stops after the first piece stops the transfer: the server
// sees the connection close while it still had more to say.
TEST(Transcription, AReaderThatStopsStopsTheTransfer)
{
    ScriptedHttpServer server;
    // The gate holds the reply open after the first event. The server thus still has an event to
    // send when the reader leaves, and the close it sees cannot be the normal end of the reply.
    server.enqueue(HttpScript()
                       .head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
                       .body("data: {\"type\":\"transcript.text.delta\",\"delta\":\"Nice\"}\n\n")
                       .waitForGate("never")
                       .body("data: {\"type\":\"transcript.text.done\",\"text\":\"Nice\"}\n\n"));
    GroqClient groq(QStringLiteral("k"), {}, origin(server));
    // The coroutine uses the lambda's captures while it is suspended, so the lambda is kept in a
    // named variable that outlives the await below. The channel is local to the coroutine and is
    // destroyed when that returns, and this is the only thing that tells the client to stop.
    const auto first = [&]() -> QCoro::Task<QString> {
        auto pending = groq.transcribe({QStringLiteral("gpt-4o-transcribe"), QStringLiteral("a.wav"), "RIFF"});
        auto chunks = co_await std::move(pending);
        const std::optional<TranscriptionChunk> chunk = co_await chunks.next();
        // A closed channel or a chunk that is not a delta gives an empty string, which fails the
        // comparison below.
        co_return chunk && chunk->asDelta() ? chunk->asDelta()->text : QString();
        // the stream is dropped here
    };
    EXPECT_EQ(await(first()), QStringLiteral("Nice"));
    EXPECT_TRUE(server.waitForClientClose(1).has_value()) << "the transfer went on without a reader";
    // Opened only after the close has been seen, so that the second event plays no part in ending
    // the connection.
    server.openGate("never");
}

// A long recording read from its file is uploaded as it is read: the client's
// heap stays small while 100 MB go out.
TEST(Transcription, A100MBRecordingFromAFileKeepsTheClientSmall)
{
    constexpr qint64 total = 100LL * 1024 * 1024;
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    {
        // The block closes the file, and so flushes it, before the upload opens it by its path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Pads the speech with zero bytes, or cuts it, to exactly 1 MiB, however long espeak-ng's
        // output is. The loop then writes 100 whole blocks and ends exactly on the total.
        const QByteArray block = spokenWav(QStringLiteral("nice to meet you")).leftJustified(1024 * 1024, '\0', true);
        for (qint64 written = 0; written < total; written += block.size())
            ASSERT_EQ(file.write(block), block.size());
    }
    ScriptedHttpServer server;
    // Without this limit the server would record the 100 MB body within the test's own process,
    // and the measurement would count that copy as the client's. The full size is still counted in
    // bodySize, which is checked below.
    server.setMaxRecordedBody(1024);
    server.enqueue(eventStreamScript("data: {\"type\":\"transcript.text.done\",\"text\":\"warm\"}\n\n"));
    server.enqueue(eventStreamScript("data: {\"type\":\"transcript.text.done\",\"text\":\"long\"}\n\n"));
    OpenAICompatibleClient client(origin(server), QStringLiteral("k"));
    // Warm up the connection and the allocator so that the baseline is fair.
    ASSERT_FALSE(await(readAll(client.transcribe({QStringLiteral("m"), QStringLiteral("w.wav"), QByteArray(4096, 'x')}))).error);

    // Taken after the warm-up request, so that buffers allocated once do not count as growth.
    const qint64 heapBefore = heapInUseBytes();
    const qint64 rssBefore = residentBytes();
    qint64 heapPeak = heapBefore;
    // The timer fires only while the event loop runs, that is while the upload is being awaited.
    // Its callback writes to heapPeak by reference, so that variable must outlive the timer.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { heapPeak = std::max(heapPeak, heapInUseBytes()); });
    sampler.start(1);
    const auto got = await(readAll(client.transcribe(TranscriptionRequest::fromFile(QStringLiteral("m"), path))),
                           std::chrono::seconds(60));
    sampler.stop();
    // One last sample, since the heap may have grown after the final tick.
    heapPeak = std::max(heapPeak, heapInUseBytes());
    ASSERT_FALSE(got.error) << got.errorText().toStdString();
    EXPECT_EQ(describe(got.values), QStringList{QStringLiteral("done long")});
    const RecordedRequest sent = server.requests().at(1);
    // Chunked sending fits a body that is produced as the file is read. The size exceeds the total
    // because the form's fields and boundaries are added to the recording.
    EXPECT_TRUE(sent.chunked);
    EXPECT_GT(sent.bodySize, total);
    const qint64 growth = heapPeak - heapBefore;
    std::printf("Heap growth during a 100 MB transcription upload from a file: %.1f MB (resident set %+.1f MB)\n",
                double(growth) / (1024 * 1024), double(residentBytes() - rssBefore) / (1024 * 1024));
    // The limit is a fifth of the upload: a client that read the whole file into memory would grow
    // by at least 100 MB and fail clearly. AddressSanitizer replaces the allocator and adds memory
    // of its own, so the figure is not judged there. The resident set is printed for information
    // and never checked.
    if (!underAsan) {
        EXPECT_LT(growth, 20 * 1024 * 1024) << "the heap grew by " << growth << " bytes";
    }
}

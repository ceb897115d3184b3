// The transcription client: its multipart form byte for byte and through a
// real form parser, the whisper and streaming roads against the scripted
// server, and a streamed upload that is sent chunked as it is read.
#include "OpenAISDK/CombinedInputStream.h"
#include "OpenAISDK/EventStreamBody.h"
#include "OpenAISDK/OpenAIError.h"
#include "OpenAISDK/OpenAITranscriptionClient.h"
#include "SdkTestSupport.h"
#include "support/Memory.h"
#include "support/MultipartForm.h"
#include "support/MockttpPeer.h"
#include "support/TempDir.h"

#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using namespace std::chrono_literals;

namespace {

// The golden file holds this same boundary, which is why the form can be compared byte for byte.
// It has the shape newBoundary() gives: 36 characters in upper case.
const QByteArray goldenBoundary = "5C1B0E2A-7D44-4F3A-9B61-0123456789AB";

// Covers every byte value once, zero, CR and LF among them, so any text conversion or line-end
// handling on the way would show. With the tail the sample is 256 + 10 = 266 bytes.
QByteArray sampleAudio()
{
    QByteArray audio(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        audio[i] = char(i);
    // The explicit length keeps the two zero bytes; without it the literal would end after "RIFF".
    // 4 + 2 + 4 gives the 10.
    return audio + QByteArray("RIFF\x00\x00WAVE", 10);
}

// The path is built in from the source directory, so the test does not depend on where it is
// started. If the file cannot be opened the expectation fails, the function still returns, and the
// comparison in the caller fails too.
QByteArray goldenForm()
{
    QFile file(QStringLiteral(VELMORA_SOURCE_DIR "/tests/OpenAISDK/data/transcription-form.bin"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Sets every optional field, so the golden form covers them all. The file name carries quotes and
// a line break because these would end the quoted name or the header line if they were sent as
// they are.
OpenAITranscriptionRequest goldenRequest()
{
    return OpenAITranscriptionRequest(QStringLiteral("gpt-4o-transcribe"),
                                      QStringLiteral("Aufnahme 1 \"quoted\"\r\n.wav"), sampleAudio(),
                                      QStringLiteral("de"), true, TranscriptionResponseFormat::verboseJSON);
}

// Audio made as it is read, sampling the resident memory as it goes.
class GeneratedAudio : public InputStream {
public:
    // The peak pointer is borrowed, not owned: the caller's variable must outlive the stream,
    // since reads write to it.
    GeneratedAudio(qint64 total, qint64 *peakRss) : m_total(total), m_peakRss(peakRss) {}
    Status streamStatus() const override { return m_status; }
    std::optional<QString> streamError() const override { return std::nullopt; }
    void open() override { m_status = Status::open; }
    void close() override { m_status = Status::closed; }
    // Looks at the count alone, not at the status, so it already says true before open().
    bool hasBytesAvailable() const override { return m_sent < m_total; }
    qint64 read(char *buffer, qint64 maxLength) override
    {
        // Covers a stream not yet opened, a closed one and one that has reported its end: after
        // the read that returns 0, further reads return -1.
        if (m_status != Status::open)
            return -1;
        // Samples at reads 64, 128 and so on, not at each one, which keeps the measuring from
        // dominating the upload. A source read fewer than 64 times leaves the peak untouched.
        if (++m_reads % 64 == 0)
            *m_peakRss = std::max(*m_peakRss, residentBytes());
        // The last read is cut to what remains, and once everything is handed out n is 0.
        const qint64 n = std::min(maxLength, m_total - m_sent);
        // Derives each byte from its offset in the whole source, so the content does not depend on
        // how it is split into reads: offset 0 is 'a', 25 is 'z', 26 is 'a' again. The offset must
        // therefore advance only after the loop.
        for (qint64 i = 0; i < n; ++i)
            buffer[i] = char('a' + (m_sent + i) % 26);
        m_sent += n;
        // The read that delivers the last bytes leaves the stream open; the end is reported by the
        // following read, which returns 0.
        if (n == 0)
            m_status = Status::atEnd;
        return n;
    }

private:
    qint64 m_total;
    // Bytes handed out so far, which is also the position in the repeating alphabet.
    qint64 m_sent = 0;
    qint64 m_reads = 0;
    qint64 *m_peakRss;
    Status m_status = Status::notOpen;
};

} // namespace

TEST(TranscriptionForm, MatchesTheGoldenBytes)
{
    const TranscriptionForm form = TranscriptionForm::make(goldenRequest(), goldenBoundary);
    // The form comes as two pieces around the audio, so the same head and tail serve audio held in
    // memory and audio read from a stream. Here the test joins them itself.
    const QByteArray body = form.head + sampleAudio() + form.tail;
    EXPECT_EQ(body, goldenForm());

    const QByteArray boundary = TranscriptionForm::newBoundary();
    EXPECT_EQ(boundary.size(), 36);
    EXPECT_EQ(boundary, boundary.toUpper());
    // Two calls must differ, as a boundary has to be a fresh one for each form.
    EXPECT_NE(boundary, TranscriptionForm::newBoundary());
}

TEST(TranscriptionForm, FieldsByCondition)
{
    // A null language, no streaming and no format: the three conditions under which a field is
    // left out. Only the model and the file remain.
    OpenAITranscriptionRequest request(QStringLiteral("Whisper-Large"), QStringLiteral("a.wav"), QByteArray("x"),
                                       QString(), false, std::nullopt);
    // A one-letter boundary keeps the expected text readable; make() uses the boundary it is given
    // unchanged.
    TranscriptionForm form = TranscriptionForm::make(request, "B");
    EXPECT_EQ(form.head, "--B\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nWhisper-Large\r\n"
                         "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.wav\"\r\n"
                         "Content-Type: application/octet-stream\r\n\r\n")
        << "an empty language, no format and no streaming send none of their fields";
    // The tail starts with the line break that closes the audio part. Without it the delimiter
    // would be read as more audio.
    EXPECT_EQ(form.tail, "\r\n--B--\r\n");
}

TEST(TranscriptionForm, ARealFormParserReadsBothUploads)
{
    // The peer is an outside program that need not be installed, so its absence skips the test and
    // does not fail it.
    if (!MockttpPeer::available())
        GTEST_SKIP() << MockttpPeer::unavailableReason().toStdString();
    MockttpPeer peer;
    ASSERT_TRUE(peer.start()) << peer.error().toStdString();
    // The peer has a certificate of its own, and the client shared by this thread must accept its
    // authority before the first request.
    HttpClient::forCurrentThread().setExtraCaFile(peer.caFile());
    // Runs on every way out, including an early return from an ASSERT; otherwise later tests on
    // this thread would go on accepting the peer's authority.
    const auto trustNoMore = qScopeGuard([] { HttpClient::forCurrentThread().setExtraCaFile(QString()); });
    const OpenAITranscriptionClient client(peer.url("/form"), bearerHeaders());

    TempDir dir;
    const QString path = dir.path() + QStringLiteral("/speech.wav");
    // The 17 extra bytes keep the size off any round block size, so the last piece read from the
    // file is a short one.
    QByteArray big(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    // The pattern repeats every 253 bytes, which does not line up with blocks of 256 or 4096, so
    // the data differs from one block to the next.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7) % 253);
    big.replace(0, 4, "RIFF");
    {
        // The inner scope closes the file, and thereby writes out its buffer, before the upload
        // opens it by path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(big);
    }
    // One way of supplying the audio, with the byte count the parser must report for it.
    struct Upload {
        const char *name;
        OpenAITranscriptionRequest request;
        qsizetype size;
    };
    // Both requests set the same model, language, format and streaming flag, so one expected field
    // list serves both; only the file name, the audio and its source differ.
    const Upload uploads[] = {
        {"in memory", goldenRequest(), sampleAudio().size()},
        {"streamed from a file",
         OpenAITranscriptionRequest(QStringLiteral("gpt-4o-transcribe"), QStringLiteral("speech.wav"),
                                    DeviceInputStream::file(path), QStringLiteral("de"), true,
                                    TranscriptionResponseFormat::verboseJSON),
         big.size()},
    };
    for (const Upload &upload : uploads) {
        SCOPED_TRACE(upload.name);
        // The peer answers with what its form parser understood, as JSON text inside the result's
        // text, so it has to be parsed a second time.
        const auto result = await(client.transcribe<JSONTranscriptionResult>(upload.request), 30s);
        const Json form = json::parse(result.text.toUtf8());
        // Form fields are text, hence "true" in quotes for the streaming flag. The comparison is
        // of the whole object, so an extra field would fail it too.
        EXPECT_EQ(form["fields"], json::parse(R"({"model":"gpt-4o-transcribe","language":"de",
                                                  "response_format":"verbose_json","stream":"true"})"));
        // Stops here if there is no file, because the next line indexes the first one.
        ASSERT_EQ(form["files"].size(), 1u);
        const Json &file = form["files"][0];
        EXPECT_EQ(file["field"], "file");
        EXPECT_EQ(file["mimeType"], "application/octet-stream");
        EXPECT_EQ(file["size"], upload.size);
        // Quotes travel as %22, CR as %0D and LF as %0A, and the parser hands them back still
        // escaped. The umlaut-free rest of the name, spaces included, is unchanged.
        EXPECT_EQ(file["filename"], upload.request.fileName == u"speech.wav" ? "speech.wav"
                                                                             : "Aufnahme 1 %22quoted%22%0D%0A.wav");
    }
}

TEST(OpenAITranscriptionClient, WhisperModelsGetOneWholeResult)
{
    ScriptedHttpServer server;
    HttpHeaders headers = bearerHeaders();
    // Both headers clash with what the client sets itself; the checks below show which of them
    // wins.
    headers.add("Accept", "application/json");
    headers.add("Content-Type", "text/plain");
    const OpenAITranscriptionClient client(server.url("/v1/audio/transcriptions"), headers);

    server.enqueue(HttpScript::json(200, R"({"text":"Hallo Welt","usage":{"type":"tokens","total_tokens":7}})"));
    // Asks for streaming and verbose JSON on purpose: on this road the form sends "json" and no
    // stream field, whatever the request says. The capitals in the model name show that the choice
    // of road does not depend on case.
    OpenAITranscriptionRequest request(QStringLiteral("Whisper-Large"), QStringLiteral("a.wav"), QByteArray("RIFF"),
                                       std::nullopt, true, TranscriptionResponseFormat::verboseJSON);
    // Without a result type transcribe() yields a stream of messages, also for a model that
    // answers in one piece. The whole result is then delivered as a single done message.
    const auto got = drain(await(client.transcribe(request)));
    ASSERT_FALSE(got.error) << got.errorText().toStdString();
    ASSERT_EQ(got.values.size(), 1);
    // Must hold before the pointer is followed below.
    ASSERT_TRUE(got.values[0].asDone());
    EXPECT_EQ(got.values[0].asDone()->type, "transcript.text.done");
    EXPECT_EQ(got.values[0].asDone()->text, "Hallo Welt");
    EXPECT_EQ(got.values[0].asDone()->usage->totalTokens, 7);

    const RecordedRequest sent = server.requests().at(0);
    const auto fields = formFields(sent);
    EXPECT_EQ(fields.value("response_format"), "json");
    EXPECT_FALSE(fields.contains("stream"));
    EXPECT_EQ(fields.value("file"), "RIFF");
    EXPECT_TRUE(sent.header("content-type")->startsWith("multipart/form-data; boundary="))
        << "the form's content type replaces the caller's";
    EXPECT_EQ(sent.header("accept"), "application/json") << "the caller's Accept survives on the whole-result road";

    server.enqueue(HttpScript::json(401, R"({"error":{"message":"bad key"}})"));
    // The call itself succeeds and hands over a stream, which then ends with the error. A refused
    // request on the streaming road behaves differently: there the call throws.
    const auto refused = drain(await(client.transcribe(request)));
    EXPECT_TRUE(refused.values.isEmpty());
    ASSERT_TRUE(refused.errorAs<OpenAIError>()) << "on the whisper road every failure ends the stream";
    EXPECT_EQ(refused.errorAs<OpenAIError>()->kind(), OpenAIError::Kind::ApiError);
}

TEST(OpenAITranscriptionClient, StreamingModels)
{
    ScriptedHttpServer server;
    HttpHeaders headers = bearerHeaders();
    headers.add("Accept", "application/json");
    const OpenAITranscriptionClient client(server.url("/v1/audio/transcriptions"), headers);
    // The opposite settings to the whisper test: an empty but not null language, no streaming, no
    // format. The form below has no language field, so empty and absent are treated alike.
    OpenAITranscriptionRequest request(QStringLiteral("gpt-4o-transcribe"), QStringLiteral("a.wav"),
                                       QByteArray("RIFF"), QStringLiteral(""), false, std::nullopt);

    // Five data lines, three messages. The second line is indented and has no space after the
    // colon, yet is read; "[DONE]" and the unknown segment type are passed over without ending the
    // stream, so the done message after them still arrives.
    server.enqueue(eventStream("data: {\"type\":\"transcript.text.delta\",\"delta\":\"Hal\"}\n\n"
                               "   data:{\"type\":\"transcript.text.delta\",\"delta\":\"lo\"}\n\n"
                               "data: [DONE]\n"
                               "data: {\"type\":\"transcript.text.segment\"}\n"
                               "data: {\"type\":\"transcript.text.done\",\"text\":\"Hallo\"}\n\n",
                               {7, 60}));
    const auto got = drain(await(client.transcribe(request)));
    ASSERT_FALSE(got.error) << got.errorText().toStdString();
    ASSERT_EQ(got.values.size(), 3);
    EXPECT_EQ(got.values[0].asDelta()->delta, "Hal");
    EXPECT_EQ(got.values[1].asDelta()->delta, "lo");
    EXPECT_EQ(got.values[2].asDone()->text, "Hallo");
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.header("accept"), "text/event-stream") << "the streaming road replaces a caller's Accept";
    const auto fields = formFields(sent);
    EXPECT_EQ(fields.value("stream"), "true") << "the streaming road streams whatever the request says";
    EXPECT_FALSE(fields.contains("language"));
    EXPECT_FALSE(fields.contains("response_format"));

    // Here each line ends with a single line break and no blank line between events, which shows
    // that messages are read line by line.
    server.enqueue(eventStream("data: {\"type\":\"transcript.text.delta\",\"delta\":\"a\"}\n"
                               "data: {\"error\":{\"message\":\"audio too long\",\"type\":\"invalid_request_error\"}}\n"
                               "data: {\"type\":\"transcript.text.done\",\"text\":\"a\"}\n"));
    const auto failed = drain(await(client.transcribe(request)));
    EXPECT_EQ(failed.values.size(), 1) << "the lines after an error event are not read";
    ASSERT_TRUE(failed.errorAs<OpenAIError>());
    EXPECT_EQ(failed.errorAs<OpenAIError>()->description(), "Error: audio too long");

    // The body ends normally at the HTTP level, so only the absence of a done message tells that
    // the transcript was cut. The delta received before that is still delivered.
    server.enqueue(eventStream("data: {\"type\":\"transcript.text.delta\",\"delta\":\"a\"}\n"));
    const auto cut = drain(await(client.transcribe(request)));
    EXPECT_EQ(cut.values.size(), 1);
    ASSERT_TRUE(cut.errorAs<EventStreamError>()) << "a transcript without its done message is incomplete";
    EXPECT_EQ(cut.errorAs<EventStreamError>()->kind(), EventStreamError::Kind::CutOff);

    server.enqueue(HttpScript::text(400, "{\n  \"error\": {\n    \"message\": \"bad audio\"\n  }\n}\n"));
    auto refused = as<OpenAIError>(failureOf(client.transcribe(request)));
    ASSERT_TRUE(refused) << "the error of a refused streaming request comes from the call";
    EXPECT_EQ(refused->description(), "Error: bad audio") << "an error body over several lines still decodes";

    // A success code other than 200 is refused as well, and the error keeps the code the server
    // sent.
    server.enqueue(HttpScript::json(201, R"({"text":"x"})"));
    EXPECT_EQ(as<OpenAIError>(failureOf(client.transcribe(request)))->statusCode(), 201);
}

TEST(OpenAITranscriptionClient, ResultTypes)
{
    ScriptedHttpServer server;
    const OpenAITranscriptionClient client(server.url("/t"), bearerHeaders());
    OpenAITranscriptionRequest request(QStringLiteral("whisper-1"), QStringLiteral("a.wav"), QByteArray("RIFF"),
                                       std::nullopt, false, TranscriptionResponseFormat::text);

    server.enqueue(HttpScript::text(200, "Hallo Welt\n"));
    // The body is taken as it is, with its final line break.
    EXPECT_EQ(await(client.transcribe<TextTranscriptionResult>(request)).text, "Hallo Welt\n");
    EXPECT_EQ(formFields(server.requests().at(0)).value("response_format"), "text") << "sent unchanged";

    // 0xFF and 0xFE cannot occur in UTF-8, so the body cannot be decoded as text.
    server.enqueue(HttpScript::text(200, QByteArray("\xff\xfe", 2)));
    auto notText = as<OpenAIError>(failureOf(client.transcribe<TextTranscriptionResult>(request)));
    ASSERT_TRUE(notText);
    // The 500 does not come from the server, which answered 200; it is the code this error carries
    // for a body that could not be decoded.
    EXPECT_EQ(notText->description(), "Unexpected http code 500\nFailed to decode text response");

    // The requested format, not the result type, decides how the body is read. The same plain text
    // that was accepted above now fails, and a JSON body gives its "text" member.
    request.responseFormat.reset();
    server.enqueue(HttpScript::text(200, "Hallo Welt\n"));
    EXPECT_TRUE(as<DecodingError>(failureOf(client.transcribe<TextTranscriptionResult>(request))))
        << "without a format the text result is read as JSON";
    server.enqueue(HttpScript::json(200, R"({"text":"Hallo"})"));
    EXPECT_EQ(await(client.transcribe<TextTranscriptionResult>(request)).text, "Hallo");
}

TEST(OpenAITranscriptionClient, AStreamedSourceIsSentChunkedAsItIsRead)
{
    ScriptedHttpServer server;
    const OpenAITranscriptionClient client(server.url("/t"), bearerHeaders());
    QByteArray audio(2 * 1024 * 1024 + 3, Qt::Uninitialized);
    for (qsizetype i = 0; i < audio.size(); ++i)
        audio[i] = char(i % 241);
    // Kept here as a shared pointer so that the stream's status can still be checked after the
    // request has used it.
    auto source = std::make_shared<DataInputStream>(audio);
    OpenAITranscriptionRequest request(QStringLiteral("gpt-4o-transcribe"), QStringLiteral("a.wav"), source);
    server.enqueue(eventStream("data: {\"type\":\"transcript.text.done\",\"text\":\"ok\"}\n"));
    const auto got = drain(await(client.transcribe(request)));
    ASSERT_FALSE(got.error) << got.errorText().toStdString();
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_TRUE(sent.chunked) << "a stream of unknown length goes chunked";
    EXPECT_FALSE(sent.header("content-length").has_value());
    // The server's copy is put together from the chunks again, so this also proves that none was
    // lost, repeated or reordered.
    EXPECT_EQ(formFields(sent).value("file"), audio);
    // The client closes the source once it is done with it; the caller does not have to.
    EXPECT_EQ(source->streamStatus(), InputStream::Status::closed);
}

TEST(OpenAITranscriptionClient, A200MBStreamedUploadKeepsMemoryFlat)
{
    constexpr qint64 total = 200LL * 1024 * 1024;
    ScriptedHttpServer server;
    // Without this limit the server would keep a copy of the 200 MB body, and that copy would
    // count towards the memory measured here.
    server.setMaxRecordedBody(1024);
    // Answers are used in order: the first for the warm-up, the second for the measured upload.
    server.enqueue(eventStream("data: {\"type\":\"transcript.text.done\",\"text\":\"warm\"}\n"));
    server.enqueue(eventStream("data: {\"type\":\"transcript.text.done\",\"text\":\"long\"}\n"));
    const OpenAITranscriptionClient client(server.url("/t"), bearerHeaders());
    qint64 unused = 0;
    // Warm up (connection, allocator) so that the baseline is fair.
    drain(await(client.transcribe(OpenAITranscriptionRequest(
        QStringLiteral("m"), QStringLiteral("a.wav"), std::make_shared<GeneratedAudio>(1 << 20, &unused)))));

    // Taken after the warm-up of 1 MB, so that one-time costs are not counted as growth.
    const qint64 baseline = residentBytes();
    qint64 peak = baseline;
    const auto got = drain(await(client.transcribe(OpenAITranscriptionRequest(
                                     QStringLiteral("m"), QStringLiteral("a.wav"),
                                     std::make_shared<GeneratedAudio>(total, &peak))),
                                 60s));
    // One more sample after the end, since the source measures only at every 64th read.
    peak = std::max(peak, residentBytes());
    ASSERT_FALSE(got.error) << got.errorText().toStdString();
    EXPECT_EQ(got.values.at(0).asDone()->text, "long");
    // Request 0 was the warm-up.
    const RecordedRequest sent = server.requests().at(1);
    EXPECT_TRUE(sent.chunked);
    // The count covers the whole body even though only 1024 bytes of it are kept. It exceeds the
    // audio by the head and tail of the form.
    EXPECT_GT(sent.bodySize, total);
    const qint64 growth = peak - baseline;
    std::printf("RSS growth during a 200 MB streamed transcription upload: %.1f MB\n", double(growth) / (1024 * 1024));
    // The address sanitizer holds back freed memory and adds its own, so the limit says nothing
    // there; the figure is still printed.
    if (!underAsan) {
        // A quarter of the upload: buffering the whole source would go far beyond it, while
        // ordinary transfer buffers stay below.
        EXPECT_LT(growth, 50 * 1024 * 1024) << "RSS grew by " << growth << " bytes";
    }
}

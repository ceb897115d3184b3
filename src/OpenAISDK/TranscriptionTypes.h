#pragma once

// The value types of the speech-to-text endpoint: the request the
// transcription client uploads, the requested answer shape, the four shapes
// of a finished transcription and the two messages of a streamed one.
//
// Records are read from JSON objects whose member names pass through the
// snake_case conversion (so "avg_logprob" and "avgLogprob" both give
// avgLogprob); a required member that is missing, null or of the wrong type
// fails the record, an optional one that is missing or null is absent,
// integers must be whole. Result records write their fields under the field
// names, absent optionals left out.

#include "Foundation/JsonFwd.h"
#include "OpenAISDK/InputStream.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

namespace velmora {

enum class TranscriptionResponseFormat { text, json, verboseJSON, diarizedJSON };
// "text", "json", "verbose_json", "diarized_json".
QString toString(TranscriptionResponseFormat format);
// Only an exact wire text gives a format.
std::optional<TranscriptionResponseFormat> transcriptionResponseFormat(const QString &wire);

// Where the upload reads the audio from: bytes, or a stream read once.
struct TranscriptionAudioSource {
    std::variant<QByteArray, std::shared_ptr<InputStream>> value;

    static TranscriptionAudioSource data(QByteArray bytes) { return {std::move(bytes)}; }
    static TranscriptionAudioSource stream(std::shared_ptr<InputStream> input) { return {std::move(input)}; }
    const QByteArray *asData() const { return std::get_if<QByteArray>(&value); }
    InputStream *asStream() const
    {
        auto *s = std::get_if<std::shared_ptr<InputStream>>(&value);
        return s ? s->get() : nullptr;
    }
};

struct OpenAITranscriptionRequest {
    QString model;
    QString fileName;
    QByteArray fileData; // empty when the request was made from a stream
    std::optional<TranscriptionAudioSource> audioSource;
    std::optional<QString> language;
    bool stream = false;
    std::optional<TranscriptionResponseFormat> responseFormat;

    // From bytes: fileData and a data source hold them.
    OpenAITranscriptionRequest(QString model, QString fileName, QByteArray fileData,
                               std::optional<QString> language = std::nullopt, bool stream = false,
                               std::optional<TranscriptionResponseFormat> responseFormat = std::nullopt);
    // From a stream: fileData is empty and the source is the stream.
    OpenAITranscriptionRequest(QString model, QString fileName, std::shared_ptr<InputStream> audio,
                               std::optional<QString> language = std::nullopt, bool stream = false,
                               std::optional<TranscriptionResponseFormat> responseFormat = std::nullopt);
};

// The token counts of a JSON result and of a final stream message; every field optional.
struct TranscriptionUsage {
    struct InputTokenDetails {
        std::optional<std::int64_t> textTokens;
        std::optional<std::int64_t> audioTokens;
        friend bool operator==(const InputTokenDetails &, const InputTokenDetails &) = default;
        static InputTokenDetails fromJson(const Json &value);
        Json toJson() const;
    };
    std::optional<QString> type;
    std::optional<std::int64_t> inputTokens;
    std::optional<InputTokenDetails> inputTokenDetails;
    std::optional<std::int64_t> outputTokens;
    std::optional<std::int64_t> totalTokens;

    friend bool operator==(const TranscriptionUsage &, const TranscriptionUsage &) = default;
    static TranscriptionUsage fromJson(const Json &value);
    Json toJson() const;
};

// The records a non-streamed transcription can be read as.
template<typename T>
concept TranscriptionResult = requires(const Json &j, const T &t) {
    { T::fromJson(j) } -> std::same_as<T>;
    { t.toJson() } -> std::same_as<Json>;
};

struct TextTranscriptionResult {
    QString text;
    friend bool operator==(const TextTranscriptionResult &, const TextTranscriptionResult &) = default;
    static TextTranscriptionResult fromJson(const Json &value);
    Json toJson() const;
};

struct JSONTranscriptionResult {
    QString text;
    std::optional<TranscriptionUsage> usage;
    friend bool operator==(const JSONTranscriptionResult &, const JSONTranscriptionResult &) = default;
    static JSONTranscriptionResult fromJson(const Json &value);
    Json toJson() const;
};

// The duration a verbose or diarized transcription was billed for.
struct TranscriptionDurationUsage {
    QString type;
    std::optional<std::int64_t> seconds;
    friend bool operator==(const TranscriptionDurationUsage &, const TranscriptionDurationUsage &) = default;
    static TranscriptionDurationUsage fromJson(const Json &value);
    Json toJson() const;
};

struct VerboseJSONTranscriptionResult {
    struct TranscriptionSegment {
        std::int64_t id = 0;
        std::int64_t seek = 0;
        double start = 0;
        double end = 0;
        QString text;
        QList<std::int64_t> tokens;
        double temperature = 0;
        double avgLogprob = 0;
        double compressionRatio = 0;
        double noSpeechProb = 0;
        friend bool operator==(const TranscriptionSegment &, const TranscriptionSegment &) = default;
        static TranscriptionSegment fromJson(const Json &value);
        Json toJson() const;
    };
    using VerboseTranscriptionUsage = TranscriptionDurationUsage;

    QString task;
    std::optional<QString> language;
    double duration = 0;
    QString text;
    QList<TranscriptionSegment> segments;
    std::optional<VerboseTranscriptionUsage> usage;

    friend bool operator==(const VerboseJSONTranscriptionResult &, const VerboseJSONTranscriptionResult &) = default;
    static VerboseJSONTranscriptionResult fromJson(const Json &value);
    Json toJson() const;
};

struct DiarizedJSONTranscriptionResult {
    struct DiarizedSegment {
        QString type;
        QString id;
        double start = 0;
        double end = 0;
        QString text;
        std::optional<QString> speaker;
        friend bool operator==(const DiarizedSegment &, const DiarizedSegment &) = default;
        static DiarizedSegment fromJson(const Json &value);
        Json toJson() const;
    };
    using DiarizedTranscriptionUsage = TranscriptionDurationUsage;

    std::optional<QString> task;
    double duration = 0;
    QString text;
    QList<DiarizedSegment> segments;
    std::optional<DiarizedTranscriptionUsage> usage;

    friend bool operator==(const DiarizedJSONTranscriptionResult &, const DiarizedJSONTranscriptionResult &) = default;
    static DiarizedJSONTranscriptionResult fromJson(const Json &value);
    Json toJson() const;
};

struct TranscriptionStreamChunk {
    struct Logprob {
        QString token;
        friend bool operator==(const Logprob &, const Logprob &) = default;
        static Logprob fromJson(const Json &value);
    };
    QString type;
    QString delta;
    std::optional<QList<Logprob>> logprobs;
    friend bool operator==(const TranscriptionStreamChunk &, const TranscriptionStreamChunk &) = default;
    static TranscriptionStreamChunk fromJson(const Json &value);
};

struct TranscriptionStreamDone {
    QString type;
    QString text;
    std::optional<TranscriptionUsage> usage;
    friend bool operator==(const TranscriptionStreamDone &, const TranscriptionStreamDone &) = default;
    static TranscriptionStreamDone fromJson(const Json &value);
};

// One event of a streamed transcription, by its "type": "transcript.text.delta"
// or "transcript.text.done"; any other type fails with "Unknown message type: …".
struct TranscriptionStreamMessage {
    std::variant<TranscriptionStreamChunk, TranscriptionStreamDone> value;

    static TranscriptionStreamMessage delta(TranscriptionStreamChunk chunk) { return {std::move(chunk)}; }
    static TranscriptionStreamMessage done(TranscriptionStreamDone done) { return {std::move(done)}; }
    const TranscriptionStreamChunk *asDelta() const { return std::get_if<TranscriptionStreamChunk>(&value); }
    const TranscriptionStreamDone *asDone() const { return std::get_if<TranscriptionStreamDone>(&value); }

    friend bool operator==(const TranscriptionStreamMessage &, const TranscriptionStreamMessage &) = default;
    static TranscriptionStreamMessage fromJson(const Json &value);
};

} // namespace velmora

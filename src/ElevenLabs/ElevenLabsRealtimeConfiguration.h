#pragma once

// What crosses the realtime speech-to-text connection and the settings that
// shape it: the configuration becomes the connection's query parameters; the
// client sends InputAudioChunk frames and receives ServerMessage frames, each
// one JSON object in one text frame.

#include "Foundation/JsonFwd.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <variant>

namespace velmora {

struct ElevenLabsRealtimeConfiguration {
    enum class AudioFormat { pcm8000, pcm16000, pcm22050, pcm24000, pcm44100, pcm48000, ulaw8000 };
    enum class CommitStrategy { manual, vad };
    enum class Region { global, us, eu, india };

    QString modelId;
    AudioFormat audioFormat = AudioFormat::pcm16000;
    std::optional<QString> languageCode;
    bool includeTimestamps = false;
    CommitStrategy commitStrategy = CommitStrategy::vad;
    std::optional<double> vadSilenceThresholdSeconds;
    std::optional<double> vadThreshold;
    std::optional<qint64> minSpeechDurationMilliseconds;
    std::optional<qint64> minSilenceDurationMilliseconds;
    bool enableLogging = false;
    Region region = Region::global;
    std::optional<QString> endpoint;

    // The recognizer's default: scribe_v2_realtime, 16 kHz PCM, voice-activity commits.
    static ElevenLabsRealtimeConfiguration recognizerDefault();

    // The query parameters, in their fixed order (a token, when given, last).
    QList<QPair<QString, QString>> queryItems(const std::optional<QString> &token = std::nullopt) const;

    static QString rawValue(AudioFormat format);
    static std::optional<AudioFormat> audioFormatFromRawValue(const QString &raw);
    static int sampleRate(AudioFormat format);
    static QString rawValue(CommitStrategy strategy);
    static std::optional<CommitStrategy> commitStrategyFromRawValue(const QString &raw);
    // The region's API host.
    static QString rawValue(Region region);
    static std::optional<Region> regionFromRawValue(const QString &raw);

    // The shortest text that reads back as the same double, ".0" on whole numbers.
    static QString doubleText(double value);
};

// Client to service.
struct InputAudioChunk {
    QString messageType = QStringLiteral("input_audio_chunk");
    QString audioBase64;
    bool commit = false;
    qint64 sampleRate = 16000;

    InputAudioChunk() = default;
    InputAudioChunk(const QByteArray &audio, bool commit, qint64 sampleRate);
};
void to_json(OrderedJson &json, const InputAudioChunk &chunk);
void from_json(const OrderedJson &json, InputAudioChunk &chunk); // all four keys required

// Service to client.
struct SessionStarted {
    struct SessionConfiguration {
        qint64 sampleRate = 0;
        QString audioFormat;
        std::optional<QString> languageCode;
        std::optional<QString> timestampsGranularity;
        std::optional<bool> vadCommitStrategy;
        std::optional<double> vadSilenceThresholdSecs;
        std::optional<double> vadThreshold;
        std::optional<qint64> minSpeechDurationMs;
        std::optional<qint64> minSilenceDurationMs;
        std::optional<qint64> maxTokensToRecompute;
        QString modelId;
        std::optional<bool> disableLogging;
        std::optional<bool> includeTimestamps;
        std::optional<bool> includeLanguageDetection;
    };
    QString messageType;
    QString sessionId;
    SessionConfiguration config;
};

struct PartialTranscript {
    QString messageType;
    QString text;
};

struct CommittedTranscript {
    QString messageType;
    QString text;
};

struct CommittedTranscriptWithTimestamps {
    struct Word {
        QString text;
        double start = 0;
        double end = 0;
        QString type;
        std::optional<QString> speakerId;
        std::optional<double> logprob;
        QList<QString> characters;
    };
    QString messageType;
    QString text;
    std::optional<QString> languageCode;
    QList<Word> words;
};

// The three service errors are also thrown as they are.
struct ScribeErrorBase {
    QString messageType;
    QString error;
};
struct ScribeError : ScribeErrorBase {};
struct ScribeAuthError : ScribeErrorBase {};
struct ScribeQuotaExceededError : ScribeErrorBase {};

struct ServerMessage {
    std::variant<SessionStarted, PartialTranscript, CommittedTranscript, CommittedTranscriptWithTimestamps, ScribeError,
                 ScribeAuthError, ScribeQuotaExceededError>
        value;

    // By "message_type"; an unknown type fails with "Unknown message type: <value>".
    static ServerMessage decode(const OrderedJson &json); // throws DecodingError
    OrderedJson encode() const;
};

} // namespace velmora

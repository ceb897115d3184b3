/*
 * Translates between the typed settings and messages of the realtime service and their wire form.
 * On the way out, a configuration becomes an ordered list of query items and an InputAudioChunk
 * becomes a JSON object; on the way in, ServerMessage::decode() picks the message type by
 * "message_type" and fills it field by field. encode() is the reverse of decode(), so a field
 * added to one has to be added to the other. The enum tables serve both directions of the text
 * conversion. The functions hold no state between calls.
 */
#include "ElevenLabs/ElevenLabsRealtimeConfiguration.h"

#include "Foundation/Json.h"

#include <charconv>

namespace velmora {

namespace {

using Configuration = ElevenLabsRealtimeConfiguration;

// Read by rawValue() and audioFormatFromRawValue(). A format added to the enum needs an entry here
// and a case in sampleRate(); without the entry its text is empty.
const QPair<Configuration::AudioFormat, const char *> audioFormats[] = {
    {Configuration::AudioFormat::pcm8000, "pcm_8000"},   {Configuration::AudioFormat::pcm16000, "pcm_16000"},
    {Configuration::AudioFormat::pcm22050, "pcm_22050"}, {Configuration::AudioFormat::pcm24000, "pcm_24000"},
    {Configuration::AudioFormat::pcm44100, "pcm_44100"}, {Configuration::AudioFormat::pcm48000, "pcm_48000"},
    {Configuration::AudioFormat::ulaw8000, "ulaw_8000"},
};

// The text of a region is its host name, which makeRequest() uses directly when no endpoint is
// configured.
const QPair<Configuration::Region, const char *> regions[] = {
    {Configuration::Region::global, "api.elevenlabs.io"},
    {Configuration::Region::us, "api.us.elevenlabs.io"},
    {Configuration::Region::eu, "api.eu.residency.elevenlabs.io"},
    {Configuration::Region::india, "api.in.residency.elevenlabs.io"},
};

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

ElevenLabsRealtimeConfiguration ElevenLabsRealtimeConfiguration::recognizerDefault()
{
    // Only the fields assigned below are chosen here; the others keep the defaults of the type.
    Configuration configuration;
    configuration.modelId = QStringLiteral("scribe_v2_realtime");
    configuration.audioFormat = AudioFormat::pcm16000;
    configuration.includeTimestamps = false;
    configuration.commitStrategy = CommitStrategy::vad;
    configuration.enableLogging = false;
    configuration.region = Region::global;
    return configuration;
}

// Writes the shortest text that reads back as the same double, independent of the locale, and
// keeps it recognisable as a floating-point number: 0.5 gives "0.5", and 1.0 gives "1" and then
// "1.0".
QString ElevenLabsRealtimeConfiguration::doubleText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // std::to_chars writes no terminating zero, so the length has to come from result.ptr.
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Exponent forms, infinity and NaN are left alone, as ".0" would spoil them: 100000.0 comes
    // out as "1e+05", not "1e+05.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan")))
        text += QLatin1String(".0");
    return text;
}

QList<QPair<QString, QString>> ElevenLabsRealtimeConfiguration::queryItems(const std::optional<QString> &token) const
{
    // These five items are sent in every request, whatever their values. Names and values are
    // still unencoded here; makeRequest() does the percent encoding.
    QList<QPair<QString, QString>> items{
        {QStringLiteral("model_id"), modelId},
        {QStringLiteral("audio_format"), rawValue(audioFormat)},
        {QStringLiteral("commit_strategy"), rawValue(commitStrategy)},
        {QStringLiteral("include_timestamps"), boolText(includeTimestamps)},
        {QStringLiteral("enable_logging"), boolText(enableLogging)},
    };
    // From here on an unset option leaves its item out altogether, so no empty value is sent in
    // its place.
    if (languageCode)
        items.append({QStringLiteral("language_code"), *languageCode});
    if (vadSilenceThresholdSeconds)
        items.append({QStringLiteral("vad_silence_threshold_secs"), doubleText(*vadSilenceThresholdSeconds)});
    if (vadThreshold)
        items.append({QStringLiteral("vad_threshold"), doubleText(*vadThreshold)});
    if (minSpeechDurationMilliseconds)
        items.append({QStringLiteral("min_speech_duration_ms"), QString::number(*minSpeechDurationMilliseconds)});
    if (minSilenceDurationMilliseconds)
        items.append({QStringLiteral("min_silence_duration_ms"), QString::number(*minSilenceDurationMilliseconds)});
    // The token is a parameter because the secret belongs to the client's authentication and not
    // to the configuration. With an API key the caller passes none.
    if (token)
        items.append({QStringLiteral("token"), *token});
    return items;
}

QString ElevenLabsRealtimeConfiguration::rawValue(AudioFormat format)
{
    for (const auto &[value, raw] : audioFormats)
        if (value == format)
            return QString::fromLatin1(raw);
    // Reached only for a value missing from the table.
    return {};
}

// The match is exact and case-sensitive: "pcm_16000" is found, "PCM_16000" gives none.
std::optional<ElevenLabsRealtimeConfiguration::AudioFormat> ElevenLabsRealtimeConfiguration::audioFormatFromRawValue(const QString &raw)
{
    for (const auto &[value, text] : audioFormats)
        if (raw == QLatin1String(text))
            return value;
    return std::nullopt;
}

// Samples per second, sent along with each audio chunk. The number has to agree with the one in
// the format's text, for example 22050 for "pcm_22050".
int ElevenLabsRealtimeConfiguration::sampleRate(AudioFormat format)
{
    switch (format) {
    case AudioFormat::pcm8000: case AudioFormat::ulaw8000: return 8000;
    case AudioFormat::pcm16000: return 16000;
    case AudioFormat::pcm22050: return 22050;
    case AudioFormat::pcm24000: return 24000;
    case AudioFormat::pcm44100: return 44100;
    case AudioFormat::pcm48000: return 48000;
    }
    // Reached only for a value without a case above, which is then treated as 16 kHz.
    return 16000;
}

QString ElevenLabsRealtimeConfiguration::rawValue(CommitStrategy strategy)
{
    // Every value other than manual is written as "vad", so a third strategy would need its own
    // branch.
    return strategy == CommitStrategy::manual ? QStringLiteral("manual") : QStringLiteral("vad");
}

std::optional<ElevenLabsRealtimeConfiguration::CommitStrategy> ElevenLabsRealtimeConfiguration::commitStrategyFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("manual"))
        return CommitStrategy::manual;
    if (raw == QLatin1String("vad"))
        return CommitStrategy::vad;
    // Unlike the conversion to text, this direction has no fallback: an unknown or empty string
    // gives none.
    return std::nullopt;
}

QString ElevenLabsRealtimeConfiguration::rawValue(Region region)
{
    for (const auto &[value, host] : regions)
        if (value == region)
            return QString::fromLatin1(host);
    return {};
}

// Expects the full host name as written by rawValue(); a short name such as "eu" is not
// recognised.
std::optional<ElevenLabsRealtimeConfiguration::Region> ElevenLabsRealtimeConfiguration::regionFromRawValue(const QString &raw)
{
    for (const auto &[value, host] : regions)
        if (raw == QLatin1String(host))
            return value;
    return std::nullopt;
}

// Base64 turns each started group of 3 bytes into 4 characters, so a chunk of 32768 bytes becomes
// 10923 * 4 = 43692 characters. The output is pure ASCII, which makes the Latin-1 conversion
// lossless. The message type is not set here and keeps the initial value its type gives it.
InputAudioChunk::InputAudioChunk(const QByteArray &audio, bool commit, qint64 sampleRate)
    : audioBase64(QString::fromLatin1(audio.toBase64())), commit(commit), sampleRate(sampleRate)
{
}

// Used when sendAudio() converts a chunk to OrderedJson. The key names here and in from_json()
// must stay the same.
void to_json(OrderedJson &json, const InputAudioChunk &chunk)
{
    // Replaces whatever the target held, so no earlier keys survive.
    json = OrderedJson::object();
    json["message_type"] = chunk.messageType;
    json["audio_base_64"] = chunk.audioBase64;
    json["commit"] = chunk.commit;
    json["sample_rate"] = chunk.sampleRate;
}

void from_json(const OrderedJson &json, InputAudioChunk &chunk)
{
    chunk.messageType = json::required<QString>(json, "message_type");
    // The text is taken over as it is; whether it is valid Base64 is not examined here.
    chunk.audioBase64 = json::required<QString>(json, "audio_base_64");
    chunk.commit = json::required<bool>(json, "commit");
    chunk.sampleRate = json::required<qint64>(json, "sample_rate");
}

namespace {

// The three error messages have the same two fields and differ only in their C++ type, by which a
// std::visit such as the health checker's tells them apart.
template<typename T>
T errorMessage(const OrderedJson &json)
{
    T error;
    // The type is kept as received, so a quota error that arrived as "quota_exceeded" is encoded
    // with that spelling again.
    error.messageType = json::required<QString>(json, "message_type");
    error.error = json::required<QString>(json, "error");
    return error;
}

SessionStarted::SessionConfiguration sessionConfiguration(const OrderedJson &json)
{
    // Checked before any field is read, so that a config sent as an array, say, is reported as a
    // type mismatch of "config" itself.
    if (!json.is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("config"),
                            QStringLiteral("Expected to decode Dictionary but found %1 instead.")
                                .arg(QLatin1String(json::typeName(json))));
    SessionStarted::SessionConfiguration c;
    // Only the sample rate, the audio format and the model id are required. The remaining fields
    // are optional, so a service that leaves them out is still understood.
    c.sampleRate = json::required<qint64>(json, "sample_rate");
    c.audioFormat = json::required<QString>(json, "audio_format");
    c.languageCode = json::optional<QString>(json, "language_code");
    c.timestampsGranularity = json::optional<QString>(json, "timestamps_granularity");
    c.vadCommitStrategy = json::optional<bool>(json, "vad_commit_strategy");
    c.vadSilenceThresholdSecs = json::optional<double>(json, "vad_silence_threshold_secs");
    c.vadThreshold = json::optional<double>(json, "vad_threshold");
    c.minSpeechDurationMs = json::optional<qint64>(json, "min_speech_duration_ms");
    c.minSilenceDurationMs = json::optional<qint64>(json, "min_silence_duration_ms");
    c.maxTokensToRecompute = json::optional<qint64>(json, "max_tokens_to_recompute");
    c.modelId = json::required<QString>(json, "model_id");
    c.disableLogging = json::optional<bool>(json, "disable_logging");
    c.includeTimestamps = json::optional<bool>(json, "include_timestamps");
    c.includeLanguageDetection = json::optional<bool>(json, "include_language_detection");
    return c;
}

CommittedTranscriptWithTimestamps::Word word(const OrderedJson &json)
{
    CommittedTranscriptWithTimestamps::Word w;
    w.text = json::required<QString>(json, "text");
    w.start = json::required<double>(json, "start");
    w.end = json::required<double>(json, "end");
    w.type = json::required<QString>(json, "type");
    w.speakerId = json::optional<QString>(json, "speaker_id");
    w.logprob = json::optional<double>(json, "logprob");
    // The list must be present, but it may be empty, which leaves the word without characters.
    const OrderedJson &characters = json::required<OrderedJson>(json, "characters");
    if (!characters.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("characters"),
                            QStringLiteral("Expected to decode Array."));
    // Each element is decoded as a string of its own, in the order received.
    for (const OrderedJson &c : characters)
        w.characters.append(json::decode<QString>(c, "characters"));
    return w;
}

} // namespace

// Dispatches on "message_type" and reads only the fields known for that type; extra keys are
// ignored. For example, {"message_type":"partial_transcript","text":"hi"} becomes a
// PartialTranscript with the text "hi".
ServerMessage ServerMessage::decode(const OrderedJson &json)
{
    const QString type = json::required<QString>(json, "message_type");
    if (type == QLatin1String("session_started")) {
        SessionStarted message;
        message.messageType = type;
        message.sessionId = json::required<QString>(json, "session_id");
        message.config = sessionConfiguration(json::required<OrderedJson>(json, "config"));
        return {message};
    }
    if (type == QLatin1String("partial_transcript"))
        return {PartialTranscript{type, json::required<QString>(json, "text")}};
    if (type == QLatin1String("committed_transcript"))
        return {CommittedTranscript{type, json::required<QString>(json, "text")}};
    if (type == QLatin1String("committed_transcript_with_timestamps")) {
        CommittedTranscriptWithTimestamps message;
        message.messageType = type;
        message.text = json::required<QString>(json, "text");
        message.languageCode = json::optional<QString>(json, "language_code");
        const OrderedJson &words = json::required<OrderedJson>(json, "words");
        // Iterating over an object would visit its values, so anything but an array is refused
        // first. An empty array is accepted.
        if (!words.is_array())
            throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("words"),
                                QStringLiteral("Expected to decode Array."));
        for (const OrderedJson &w : words)
            message.words.append(word(w));
        return {message};
    }
    if (type == QLatin1String("error"))
        return {errorMessage<ScribeError>(json)};
    if (type == QLatin1String("auth_error"))
        return {errorMessage<ScribeAuthError>(json)};
    // Both spellings lead to the same C++ type.
    if (type == QLatin1String("quota_exceeded_error") || type == QLatin1String("quota_exceeded"))
        return {errorMessage<ScribeQuotaExceededError>(json)};
    // An unknown type is an error and is not skipped. In ElevenLabsRealtimeClient::messages() it
    // ends the stream, so a new kind of message needs a branch here before the service may send
    // it.
    throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("message_type"),
                        QStringLiteral("Unknown message type: ") + type);
}

// Writes the keys that decode() reads. Fields that are required there are assigned directly, and
// the optional ones go through json::put.
OrderedJson ServerMessage::encode() const
{
    OrderedJson json = OrderedJson::object();
    std::visit(
        [&](const auto &message) {
            using T = std::decay_t<decltype(message)>;
            // Compiled for each alternative, so every message type must have a messageType member.
            json["message_type"] = message.messageType;
            if constexpr (std::is_same_v<T, SessionStarted>) {
                json["session_id"] = message.sessionId;
                OrderedJson config = OrderedJson::object();
                const auto &c = message.config;
                config["sample_rate"] = c.sampleRate;
                config["audio_format"] = c.audioFormat;
                json::put(config, "language_code", c.languageCode);
                json::put(config, "timestamps_granularity", c.timestampsGranularity);
                json::put(config, "vad_commit_strategy", c.vadCommitStrategy);
                json::put(config, "vad_silence_threshold_secs", c.vadSilenceThresholdSecs);
                json::put(config, "vad_threshold", c.vadThreshold);
                json::put(config, "min_speech_duration_ms", c.minSpeechDurationMs);
                json::put(config, "min_silence_duration_ms", c.minSilenceDurationMs);
                json::put(config, "max_tokens_to_recompute", c.maxTokensToRecompute);
                config["model_id"] = c.modelId;
                json::put(config, "disable_logging", c.disableLogging);
                json::put(config, "include_timestamps", c.includeTimestamps);
                json::put(config, "include_language_detection", c.includeLanguageDetection);
                json["config"] = config;
            } else if constexpr (std::is_same_v<T, PartialTranscript> || std::is_same_v<T, CommittedTranscript>) {
                json["text"] = message.text;
            } else if constexpr (std::is_same_v<T, CommittedTranscriptWithTimestamps>) {
                json["text"] = message.text;
                json::put(json, "language_code", message.languageCode);
                // Built as an array from the start, so a transcript without words still yields []
                // and not null, which decode() would refuse.
                OrderedJson words = OrderedJson::array();
                for (const auto &w : message.words) {
                    OrderedJson item = OrderedJson::object();
                    item["text"] = w.text;
                    item["start"] = w.start;
                    item["end"] = w.end;
                    item["type"] = w.type;
                    json::put(item, "speaker_id", w.speakerId);
                    json::put(item, "logprob", w.logprob);
                    // An explicit array for the same reason: word() insists on one even when there
                    // are no characters.
                    OrderedJson characters = OrderedJson::array();
                    for (const QString &c : w.characters)
                        characters.push_back(c);
                    item["characters"] = characters;
                    words.push_back(item);
                }
                json["words"] = words;
            } else {
                // Taken by every type without a branch of its own. A new message type that has no
                // error member fails to compile here, which points to the missing branch.
                json["error"] = message.error;
            }
        },
        value);
    return json;
}

} // namespace velmora

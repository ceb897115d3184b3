#pragma once

// Speech to text, offered beside LLMClient by the clients whose vendor can
// transcribe. Dictation, voice input and the keyboard bridge hand a recording
// to the client of the chosen provider and read the text back in pieces.

#include "Threading/EventChannel.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace velmora {

class InputStream;

struct TranscriptionRequest {
    QString model;
    // The name the audio is uploaded under.
    QString fileName;
    // The whole recording, when it is held in memory.
    QByteArray audioData;
    // The spoken language's code, or absent.
    std::optional<QString> language;
    // Where the recording is read from instead, as the upload goes (a file):
    // a long recording is then never held in memory. Read once.
    std::shared_ptr<InputStream> audioStream;

    TranscriptionRequest(QString model, QString fileName, QByteArray audioData, std::optional<QString> language = std::nullopt)
        : model(std::move(model)), fileName(std::move(fileName)), audioData(std::move(audioData)), language(std::move(language))
    {
    }
    // The recording in the file at path, uploaded under its file name as it is read.
    static TranscriptionRequest fromFile(QString model, const QString &path, std::optional<QString> language = std::nullopt);
};

// One piece of a transcript: the next text to append, or the whole
// transcript as the vendor states it at the end.
struct TranscriptionChunk {
    struct Delta {
        QString text;
        friend bool operator==(const Delta &, const Delta &) = default;
    };
    struct Done {
        QString text;
        friend bool operator==(const Done &, const Done &) = default;
    };
    std::variant<Delta, Done> value;

    static TranscriptionChunk delta(QString text) { return {Delta{std::move(text)}}; }
    static TranscriptionChunk done(QString text) { return {Done{std::move(text)}}; }
    const Delta *asDelta() const { return std::get_if<Delta>(&value); }
    const Done *asDone() const { return std::get_if<Done>(&value); }
    friend bool operator==(const TranscriptionChunk &, const TranscriptionChunk &) = default;
};

class TranscriptionClient {
public:
    virtual ~TranscriptionClient() = default;

    // The transcript in pieces, in the vendor's order. A failure before the
    // transcript starts fails the call; one while pieces arrive ends the
    // stream. Dropping the stream, or the stop token, stops the upload or the
    // reading (the token also while the call waits for the answer).
    virtual QCoro::Task<EventChannel<TranscriptionChunk>> transcribe(TranscriptionRequest request,
                                                                     std::stop_token stop = {}) = 0;
};

} // namespace velmora

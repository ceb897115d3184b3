#pragma once

// The recorder the microphone control records through: one per process,
// shared with the other parts that record. A recording is a file in the
// private recordings folder (recordingsFolder(), mode 0700); whoever
// transcribes it deletes it afterwards.
//
// startRecording hands its outcome to the two handlers: the file (once, when a
// recording of more than one second is stopped) and the completion (none when
// it finished, else the error). A recorder that cannot start completes with
// an error inside the call; stopRecording delivers inside the call too.
// Cancelling the returned subscription means no handler is called again.

#include "Foundation/Error.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

struct AudioFile {
    QString fileName;
    QString filePath;
    friend bool operator==(const AudioFile &, const AudioFile &) = default;
};

class RecordingError : public Error {
public:
    enum class Kind { recordingFailed, alreadyRecording, unknownError, recordingTooShort, userCancelled };

    static RecordingError recordingFailed(QString cause) { return RecordingError(Kind::recordingFailed, std::move(cause)); }
    static RecordingError alreadyRecording() { return RecordingError(Kind::alreadyRecording, {}); }
    static RecordingError unknownError() { return RecordingError(Kind::unknownError, {}); }
    static RecordingError recordingTooShort() { return RecordingError(Kind::recordingTooShort, {}); }
    static RecordingError userCancelled() { return RecordingError(Kind::userCancelled, {}); }

    Kind kind() const { return m_kind; }
    // recordingFailed: the cause's own text; the fixed texts otherwise.
    QString message() const override;

private:
    RecordingError(Kind kind, QString cause) : Error(std::move(cause)), m_kind(kind) {}
    Kind m_kind;
};

// The private folder of recordings awaiting transcription: under the user's
// runtime folder, else the cache folder; created with mode 0700.
QString recordingsFolder();

class RecordingSubscription {
public:
    virtual ~RecordingSubscription() = default;
    virtual void cancel() = 0;
};

class SpeechRecorder {
public:
    using FileHandler = std::function<void(const AudioFile &)>;
    using CompletionHandler = std::function<void(const std::optional<RecordingError> &)>;

    virtual ~SpeechRecorder() = default;

    // Holds a recording (from a start until the next stop).
    virtual bool hasRecorder() const = 0;
    // Answers whether the microphone may be used; at once when known.
    virtual void requestMicrophonePermission(std::function<void(bool)> answer) = 0;
    // No maxDuration: no limit.
    virtual std::shared_ptr<RecordingSubscription> startRecording(std::optional<int> maxDuration, FileHandler onFile,
                                                                  CompletionHandler onCompletion) = 0;
    virtual void stopRecording() = 0;
};

// Live recognition of the microphone, for the method that shows the text as
// it is spoken. Results replace each other (each holds the whole text so far).
class LiveRecognizer {
public:
    using TextHandler = std::function<void(const QString &)>;
    // Why recognition failed (a sentence for the user), and the text so far.
    using FailureHandler = std::function<void(const QString &message, const QString &text)>;

    virtual ~LiveRecognizer() = default;

    // Once, when recognition ends on its own: onFinal with the final text, or
    // onFailure when it could not start or broke off (no model, no
    // microphone). Results after a stop or cancel are dropped, and so is a
    // failure after a stop: the stop's completion has the text.
    virtual void startRecording(TextHandler onPartial, TextHandler onFinal, FailureHandler onFailure) = 0;
    // Ends recognition and hands the latest text to completion.
    virtual void stopRecording(TextHandler completion) = 0;
    virtual void cancelRecording() = 0;
};

} // namespace velmora

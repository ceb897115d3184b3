#pragma once

// A recognizer that plays a script instead of listening, for tests of the
// code that consumes recognizers (dictation, post-processing, the input bar).
// It reads the audio stream as a real recognizer does: the i-th chunk of
// partials after the i-th buffer, finals (in order) once the audio has
// ended, then the file-saved callback with savedFile (when one is set and
// the file exists), then the end of the stream, or failure instead of it.
// transcribe() yields fileChunks (or fails with fileFailure). Main thread.

#include "Velmora/Speech/TranscriptionPipelineProtocol.h"

#include <QList>

#include <exception>
#include <memory>

namespace velmora {

class ScriptedSpeechRecognizer : public TranscriptionPipelineProtocol {
public:
    struct Script {
        QList<SpeechRecognizerChunk> partials;
        QList<SpeechRecognizerChunk> finals;
        std::exception_ptr failure;
        QString savedFile;
        QList<SpeechRecognizerChunk> fileChunks;
        std::exception_ptr fileFailure;
        // Thrown by streaming() itself, before any stream exists.
        std::exception_ptr setupFailure;
    };

    // What the recognizer saw, for assertions.
    struct Record {
        int buffersRead = 0;
        qint64 framesRead = 0;
        bool audioEnded = false;
        QStringList filesTranscribed;
    };

    explicit ScriptedSpeechRecognizer(Script script);

    QCoro::Task<SpeechChunkStream> transcribe(QString file, std::stop_token stop = {}) override;
    QCoro::Task<SpeechChunkStream> streaming(AudioBufferStream audio, std::stop_token stop = {}) override;
    void setFileSavedCallback(FileSavedCallback callback) override;

    // Shared, so it stays readable after the recognizer is gone.
    std::shared_ptr<const Record> record() const { return m_record; }

private:
    Script m_script;
    std::shared_ptr<FileSavedCallback> m_callback;
    std::shared_ptr<Record> m_record;
};

} // namespace velmora

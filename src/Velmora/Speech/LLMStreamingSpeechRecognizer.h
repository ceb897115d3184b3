#pragma once

// The recognizer of speech-to-text models reached through a provider's
// transcription client: records the live audio (16 kHz mono WAV in the
// private recordings folder) while the user speaks, and when the audio ends
// uploads the whole recording in one request, read from the file as it goes
// out (a long recording is never held in memory); text deltas become growing
// chunks (not final), the complete text the one final chunk. The recording is
// reported through the file-saved callback once complete (never a file that
// does not exist); without a callback it is deleted after the upload. Also
// transcribes a given file. A consumer that stops reading stops neither the
// recording nor the upload; the stop token stops both: a recording stopped
// before its upload is deleted and never sent, an upload under way is
// aborted. Main thread.

#include "LLMClients/TranscriptionClient.h"
#include "Velmora/Speech/TranscriptionPipelineProtocol.h"

#include <memory>

namespace velmora {

class LLMStreamingSpeechRecognizer : public TranscriptionPipelineProtocol {
public:
    LLMStreamingSpeechRecognizer(std::shared_ptr<TranscriptionClient> client, QString model,
                                 QString recordingsFolder = {});

    QCoro::Task<SpeechChunkStream> transcribe(QString file, std::stop_token stop = {}) override;
    QCoro::Task<SpeechChunkStream> streaming(AudioBufferStream audio, std::stop_token stop = {}) override;
    void setFileSavedCallback(FileSavedCallback callback) override;

private:
    std::shared_ptr<TranscriptionClient> m_client;
    QString m_model;
    QString m_recordingsFolder;
    std::shared_ptr<FileSavedCallback> m_fileSavedCallback;
};

} // namespace velmora

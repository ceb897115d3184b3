#pragma once

// The recorder and live recognizer used until the application has its own
// speech capture: recording fails with a clear text, live recognition ends at
// once with no text.

#include "Velmora/ChatInputBar/SpeechRecorder.h"

namespace velmora {

class UnavailableRecorder : public SpeechRecorder {
public:
    static UnavailableRecorder &shared();
    bool hasRecorder() const override { return false; }
    void requestMicrophonePermission(std::function<void(bool)> answer) override { answer(true); }
    std::shared_ptr<RecordingSubscription> startRecording(std::optional<int> maxDuration, FileHandler onFile,
                                                          CompletionHandler onCompletion) override;
    void stopRecording() override {}
};

class UnavailableRecognizer : public LiveRecognizer {
public:
    static UnavailableRecognizer &shared();
    void startRecording(TextHandler onPartial, TextHandler onFinal) override;
    void stopRecording(TextHandler completion) override;
    void cancelRecording() override {}
};

} // namespace velmora

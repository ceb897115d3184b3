#pragma once

// The live recognizer used until the application has an on-device speech
// recognizer: live recognition ends at once with no text.

#include "Velmora/ChatInputBar/SpeechRecorder.h"

namespace velmora {

class UnavailableRecognizer : public LiveRecognizer {
public:
    static UnavailableRecognizer &shared();
    void startRecording(TextHandler onPartial, TextHandler onFinal) override;
    void stopRecording(TextHandler completion) override;
    void cancelRecording() override {}
};

} // namespace velmora

#pragma once

// Live recognition for the input bar's "siri" method: the microphone through
// a capture engine into the system recognizer (on-device whisper), with the
// text shown as it is spoken. A stop ends the capture and hands over the
// final result once the recognizer has given it; results after a cancel are
// dropped. Its recordings are not kept. Main thread.

#include "Velmora/Speech/LiveSpeechRecognizer.h"
#include "Velmora/Speech/ObservableAudioEngine.h"
#include "Velmora/Speech/SpeechRecorder.h"

#include <QLocale>

#include <functional>
#include <memory>

namespace velmora {

struct SystemLiveRecognizerServices {
    // A new capture engine per recognition; default: the microphone.
    std::function<std::unique_ptr<ObservableAudioEngine>()> makeEngine;
    // The recognizer for a locale; default: LiveSpeechRecognizer.
    std::function<std::unique_ptr<TranscriptionPipelineProtocol>(const QLocale &)> makeRecognizer;
    // The "whisperLanguage" setting (English name, "" for the system's).
    std::function<QString()> language;
};

class SystemLiveRecognizer : public LiveRecognizer {
public:
    using Services = SystemLiveRecognizerServices;

    explicit SystemLiveRecognizer(Services services = {});
    ~SystemLiveRecognizer() override;

    static SystemLiveRecognizer &shared();

    void startRecording(TextHandler onPartial, TextHandler onFinal, FailureHandler onFailure) override;
    void stopRecording(TextHandler completion) override;
    void cancelRecording() override;

    // The locale of a "whisperLanguage" value.
    static QLocale localeFor(const QString &languageName);

private:
    struct Run;
    QCoro::Task<> run(std::shared_ptr<Run> run);

    Services m_services;
    std::shared_ptr<Run> m_run;
};

} // namespace velmora

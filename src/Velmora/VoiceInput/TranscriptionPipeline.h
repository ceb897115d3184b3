#pragma once

// One run of a dictation, from the microphone (or a recording made before) to
// text: it starts the capture, has the chosen recognizer turn the audio into
// chunks, mirrors the growing transcript and the phase into the dictation's
// state for its window, and once recognition has ended writes the final
// transcript once into the field that had the focus when the user finished
// speaking, every road checked (see CheckedWrite); a text that did not land
// is held in the dictation's window. Nothing is typed while the user speaks,
// and nothing at all once the run was asked to stop.
//
// Both readers of the chunks subscribe before the first chunk can be
// forwarded, so none is lost (the final one included). The microphone is
// released whenever a run ends early: a recognizer that cannot be made, a
// recognition that fails, a stop request.
//
// A run for a bridge client (Report) types nothing: it hands each text to the
// report instead. Main thread.

#include "Velmora/Preferences/SelectedProviderModel.h"
#include "Velmora/Speech/ObservableAudioEngine.h"
#include "Velmora/VoiceInput/DictationEnvironment.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class VoiceInputSettings;
class VoiceInputState;

class TranscriptionPipeline : public std::enable_shared_from_this<TranscriptionPipeline> {
public:
    struct Report {
        std::function<void(const QString &)> partial; // each text as it is recognized
        std::function<void(const QString &)> final;   // the text once recognition has ended
    };

    TranscriptionPipeline(VoiceInputState &state, VoiceInputSettings &settings, DictationEnvironment environment,
                          std::optional<SelectedProviderModel> model = std::nullopt,
                          std::optional<Report> report = std::nullopt);
    ~TranscriptionPipeline();

    // Returns once the transcript is typed, or the run was stopped (normally
    // too); throws the failure of the capture, of the recognizer's choice or
    // creation, or of recognition. No file: live dictation.
    QCoro::Task<> run(std::optional<QString> recordedFile, std::stop_token stop);
    // Ends the capture, so that recognition completes and run() goes on to type.
    QCoro::Task<> finishRecording();

    // The model this run uses (the settings' unless one was given).
    SelectedProviderModel model() const;
    ObservableAudioEngine *audioEngine() const { return m_audioEngine.get(); }

private:
    QCoro::Task<> runLive(std::stop_token stop);
    QCoro::Task<> runFile(QString file, std::stop_token stop);
    QCoro::Task<> consume(SpeechChunkStream chunks, std::stop_token stop);
    QCoro::Task<> deliver(std::stop_token stop);
    std::unique_ptr<TranscriptionPipelineProtocol> makeRecognizer() const;
    void releaseMicrophone();

    VoiceInputState &m_state;
    VoiceInputSettings &m_settings;
    DictationEnvironment m_environment;
    std::optional<SelectedProviderModel> m_model;
    std::optional<Report> m_report;
    std::unique_ptr<ObservableAudioEngine> m_audioEngine;
};

} // namespace velmora

#pragma once

// Which recognizer a dictation uses, chosen afresh for every run from the
// voice-input model, its provider and the language:
//   - "" or "siri": the system recognizer (on the machine), for the language
//     or the user's locale; no provider is read;
//   - "scribe_v2_realtime" on the vendor cloud or an ElevenLabs provider: the
//     realtime recognizer (the cloud's address, its token as a Bearer header;
//     the provider's own key);
//   - otherwise the recording recognizer over the transcription client of the
//     provider (or of the first provider that can transcribe);
//   - nothing of these: the system recognizer.
// The providers are read from the store each time (a failure to read them is
// the choice's failure), so a change takes effect at the next recording.

#include "ElevenLabs/ElevenLabsRealtimeClient.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Speech/TranscriptionPipelineProtocol.h"

#include <QLocale>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class TranscriptionClient;

namespace TranscriptionHelper {

// What the choice makes its recognizers with; each left empty takes the real one.
struct Makers {
    std::function<LLMRouter()> loadRouter;
    std::function<std::unique_ptr<TranscriptionPipelineProtocol>(const QLocale &)> system;
    std::function<std::unique_ptr<TranscriptionPipelineProtocol>(
        const QString &key, const std::optional<QString> &endpoint,
        const std::optional<ElevenLabsRealtimeClient::Headers> &extraHeaders)>
        realtime;
    std::function<std::unique_ptr<TranscriptionPipelineProtocol>(std::shared_ptr<TranscriptionClient>, const QString &model)>
        recording;
};

enum class Choice { system, realtime, recording };

std::unique_ptr<TranscriptionPipelineProtocol> makeRecognizer(const QString &model, const std::optional<QUuid> &providerId,
                                                              const QString &language, const Makers &makers = {});

// Which kind the choice gives (without making it); the system recognizer when
// the providers cannot be read.
Choice choice(const QString &model, const std::optional<QUuid> &providerId, const Makers &makers = {});
// Whether the recognizer of the choice can transcribe a recording (the realtime one cannot).
bool canTranscribeFiles(const QString &model, const std::optional<QUuid> &providerId, const Makers &makers = {});

// The locale of the system recognizer: the language when given, else the user's.
QLocale recognizerLocale(const QString &language);

} // namespace TranscriptionHelper

} // namespace velmora

#pragma once

// Speech to text for the microphone control: a recorded file goes to whichever
// configured provider transcribes with the chosen model.

#include "Velmora/Speech/SpeechRecorder.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

namespace velmora {

class TranscriptionService {
public:
    virtual ~TranscriptionService() = default;

    // The first complete transcript of the file ("" when the service gives
    // none). Throws AppError::noServiceFound() when no provider transcribes,
    // the provider's failure otherwise, Cancelled once stop is requested.
    virtual QCoro::Task<QString> transcribe(QString model, AudioFile file, QString language,
                                            std::stop_token stop) = 0;
    // The display name of the provider the router picks for the model ("" when
    // none); no value when the providers cannot be loaded.
    virtual std::optional<QString> providerName(const QString &model) = 0;
};

} // namespace velmora

#pragma once

// The input bar's speech services over the configured providers: recordings
// are transcribed by whichever provider's client transcribes, and the voices
// of a provider are the ones its speech client lists. A fresh router is loaded
// for every use, so a provider added or removed a moment ago counts.

#include "Velmora/ChatInputBar/TranscriptionService.h"

#include <QStringList>
#include <QUuid>

#include <functional>

namespace velmora {

class LLMRouter;

class RouterTranscriptionService : public TranscriptionService {
public:
    // loadRouter throws when the providers cannot be loaded; the default is
    // LLMRouter::load().
    explicit RouterTranscriptionService(std::function<LLMRouter()> loadRouter = {});

    static RouterTranscriptionService &shared();

    QCoro::Task<QString> transcribe(QString model, AudioFile file, QString language, std::stop_token stop) override;
    std::optional<QString> providerName(const QString &model) override;

private:
    std::function<LLMRouter()> m_loadRouter;
};

// The voices the speech client of the provider with that id offers, in its
// order; none when the providers cannot be loaded, the provider is gone or its
// client does not speak.
QStringList providerVoices(const QUuid &provider, const std::function<LLMRouter()> &loadRouter = {});

// The system synthesizer's default voice for the user's language; "" when the
// system has none.
QString systemDefaultVoice();

} // namespace velmora

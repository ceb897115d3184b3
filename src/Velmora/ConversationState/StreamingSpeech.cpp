/*
 * Builds the engine that reads replies aloud from one process-wide factory, falling back to an
 * engine that does nothing when the factory is empty or returns null, so callers of make() need no
 * null check.
 */
#include "Velmora/ConversationState/StreamingSpeech.h"

namespace velmora {

namespace {

class SilentSpeech final : public StreamingSpeech {
public:
    void configure(const QString &, const QString &) override {}
    void clearBuffer() override {}
    void append(const QString &) override {}
    void stop() override {}
};

StreamingSpeech::Factory &factory()
{
    // Built on first use, so a factory can be registered even during static initialization.
    static StreamingSpeech::Factory registered;
    return registered;
}

} // namespace

std::unique_ptr<StreamingSpeech> StreamingSpeech::make()
{
    if (factory()) {
        if (auto engine = factory()())
            return engine;
    }
    return std::make_unique<SilentSpeech>();
}

void StreamingSpeech::setFactory(Factory newFactory)
{
    factory() = std::move(newFactory);
}

} // namespace velmora

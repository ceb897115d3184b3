#pragma once

// What the conversation state needs of the engine that reads replies aloud
// while they stream. The speech subsystem registers a factory; without one
// every chat gets a silent engine.

#include <QString>

#include <functional>
#include <memory>

namespace velmora {

class StreamingSpeech {
public:
    using Factory = std::function<std::unique_ptr<StreamingSpeech>()>;

    virtual ~StreamingSpeech() = default;

    // The voice and the speech model of the next reply.
    virtual void configure(const QString &voice, const QString &model) = 0;
    // Forgets the text and the position reached.
    virtual void clearBuffer() = 0;
    // The whole reply text so far; the engine speaks only what is new.
    virtual void append(const QString &wholeText) = 0;
    // Stops what is queued and what is playing, at once.
    virtual void stop() = 0;

    // A new engine from the registered factory, or a silent one.
    static std::unique_ptr<StreamingSpeech> make();
    // Registers the factory (an empty one unregisters).
    static void setFactory(Factory factory);
};

} // namespace velmora

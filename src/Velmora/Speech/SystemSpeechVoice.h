#pragma once

// The system voices (Qt TextToSpeech: Flite, or speech-dispatcher where it
// runs), as the voice module offers them. A plain interface, so the module
// and the application share no metaobject. Main thread.

#include <QList>
#include <QString>

#include <functional>

namespace velmora {

class SystemSpeechVoice {
public:
    enum class State { ready, speaking, paused, error };

    struct Voice {
        // The name the synthesizer knows the voice by (its identity here).
        QString name;
        // BCP 47 name of the voice's locale, e.g. "en-US".
        QString locale;
        QString gender;
        friend bool operator==(const Voice &, const Voice &) = default;
    };

    virtual ~SystemSpeechVoice() = default;

    // The synthesizer's voices for every locale it speaks.
    virtual QList<Voice> voices() = 0;
    // Called with each change of state (ready again when an utterance ended,
    // was stopped or failed).
    virtual void setStateHandler(std::function<void(State)> handler) = 0;
    // Speaks text with the named voice ("" or unknown: the voice of the given
    // language, else the default one), at rate on a 0–1 scale where 0.5 is
    // the normal rate.
    virtual void say(const QString &text, const QString &voiceName, const QString &languageIdentifier, double rate) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops at once.
    virtual void stop() = 0;
};

} // namespace velmora

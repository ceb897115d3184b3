#pragma once

// Reads a text aloud in a language with the system voice, and pauses and
// resumes it with the same control. The state shown is the state the voice
// reports, not the one asked for: a voice that fails or never starts leaves
// the control ready, and an empty text starts nothing. Each control owns its
// synthesizer, so several can speak at once without touching each other.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmora {

// A voice of the system as the synthesizer drives it.
class SpeechVoice : public QObject {
    Q_OBJECT
public:
    enum class State { Ready, Speaking, Paused };
    using QObject::QObject;

    virtual void say(const QString &text, const QString &languageIdentifier) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    // What the voice does now (Ready again when an utterance ended or failed).
    void stateChanged(velmora::SpeechVoice::State state);
};

class SpeechSynthesizer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SpeechState speechState READ speechState NOTIFY speechStateChanged)
    Q_PROPERTY(QString iconName READ iconName NOTIFY speechStateChanged)
    Q_PROPERTY(QString stateDescription READ stateDescription NOTIFY speechStateChanged)
    // Whether this build has a system voice; unavailableReason says why not.
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QString unavailableReason READ unavailableReason CONSTANT)

public:
    enum class SpeechState { Ready, Speaking, Paused };
    Q_ENUM(SpeechState)
    using VoiceFactory = std::function<std::unique_ptr<SpeechVoice>()>;

    explicit SpeechSynthesizer(QObject *parent = nullptr);
    ~SpeechSynthesizer() override;

    // Where voices come from (the application installs the system voice);
    // with none, or when the system has no voice, the control is disabled.
    static void setVoiceFactory(VoiceFactory factory);

    SpeechState speechState() const { return m_state; }
    QString iconName() const;
    QString stateDescription() const;
    bool available() const { return m_voice != nullptr; }
    static QString unavailableReason();

    // Ready: speaks the text (unless it is empty); speaking: pauses; paused: resumes.
    Q_INVOKABLE void speak(const QString &text, const QString &languageIdentifier);
    // Ends whatever is spoken (the control leaves the screen).
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void speechStateChanged();

private:
    void follow(SpeechVoice::State state);

    std::unique_ptr<SpeechVoice> m_voice;
    SpeechState m_state = SpeechState::Ready;
};

} // namespace velmora

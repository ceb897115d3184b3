#pragma once

// The read-aloud control: switches read-aloud on and off (its owner learns the
// mode from toggled()) and, while on, offers the speech engine and voice with
// which replies are read: a voice of a speech model of a provider, a voice of
// the cloud speech service ("Azure", the list the speech settings saved), or
// the system voice (the system's synthesizer, e.g. "Flite"). A choice is written at once to the settings
// defaultTTSModel and defaultSpeechVoice; the marks follow those settings.

#include <QObject>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmora {

class ModelService;
class SettingsStore;
class UserSettings;

class SpeakerButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool speakingMode READ speakingMode WRITE setSpeaking NOTIFY speakingModeChanged)
    // [{providerId, model, title, subtitle, selected, voices: [{name, selected}]}]
    Q_PROPERTY(QVariantList modelVoices READ modelVoices NOTIFY menuChanged)
    // [{id, title, selected}]
    Q_PROPERTY(QVariantList azureVoices READ azureVoices NOTIFY menuChanged)
    Q_PROPERTY(bool siriSelected READ siriSelected NOTIFY menuChanged)
    // The system voice's entry: the synthesizer that speaks ("Flite"), else
    // "System voice". Known once the mode has been on (it loads the synthesizer).
    Q_PROPERTY(QString systemVoiceTitle READ systemVoiceTitle NOTIFY menuChanged)

public:
    struct Services {
        UserSettings *settings = nullptr;     // UserSettings::shared()
        SettingsStore *sharedSuite = nullptr; // sharedDefaults(): the saved cloud voices
        ModelService *models = nullptr;       // ModelService::shared()
        // The voices a provider's speech endpoint accepts, in its order.
        std::function<QStringList(const QUuid &provider)> voices;
        // The system's default voice for the user's language; "" when none.
        std::function<QString()> systemVoice;
        // The system synthesizer's name ("Flite"); "" when there is none.
        std::function<QString()> systemSynthesizer;
    };

    explicit SpeakerButtonModel(QObject *parent = nullptr);
    explicit SpeakerButtonModel(Services services, QObject *parent = nullptr);

    bool speakingMode() const { return m_speakingMode; }
    void setSpeaking(bool on);
    QVariantList modelVoices() const;
    QVariantList azureVoices() const;
    bool siriSelected() const;
    QString systemVoiceTitle() const;

    // Reads the cloud voices the speech settings saved (each time the mode turns on).
    Q_INVOKABLE void loadCloudVoices();
    Q_INVOKABLE void chooseModelVoice(const QString &providerId, const QString &model, const QString &voice);
    Q_INVOKABLE void chooseAzureVoice(const QString &id);
    Q_INVOKABLE void chooseSiri();

Q_SIGNALS:
    void speakingModeChanged();
    void toggled(bool speaking);
    void menuChanged();

private:
    struct CloudVoice {
        QString id;
        QString display;
        QString language;
    };

    Services m_services;
    bool m_speakingMode = false;
    QList<CloudVoice> m_cloudVoices;
    QString m_synthesizer;
};

} // namespace velmora

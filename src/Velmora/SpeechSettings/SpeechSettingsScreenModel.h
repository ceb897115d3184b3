#pragma once

// The speech settings page: the default voice for reading replies aloud (the
// system voice, or a voice of the first provider that speaks, listed afresh
// each time the page is shown), and the whisper model of on-device
// recognition, downloaded once from the model hub with its checksums checked.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class SpeechSettingsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{label, value}]: "System Voice" (value ""), then the provider's voices.
    Q_PROPERTY(QVariantList voiceChoices READ voiceChoices NOTIFY voiceChoicesChanged)
    Q_PROPERTY(QString defaultSpeechVoice READ defaultSpeechVoice WRITE setDefaultSpeechVoice NOTIFY defaultSpeechVoiceChanged)
    Q_PROPERTY(QString defaultVoiceLabel READ defaultVoiceLabel NOTIFY defaultSpeechVoiceChanged)
    // [{name, displayName, note, size, installed, inUse, downloading}]
    Q_PROPERTY(QVariantList recognitionModels READ recognitionModels NOTIFY recognitionModelsChanged)
    // How much of the model being downloaded has come, 0…1. Apart from the
    // list: the page makes its rows again at each change of the list, and a
    // download reports many times a second.
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString downloadError READ downloadError NOTIFY recognitionModelsChanged)

public:
    struct Services {
        // The voices of the router's speech client; none when there is none.
        std::function<QStringList()> providerVoices;
        std::function<QString()> readVoice;
        std::function<void(const QString &)> writeVoice;
        // Downloads a model's file into the models folder, reporting 0…1.
        std::function<QCoro::Task<>(QString repository, QString file, std::function<void(double)> progress,
                                    std::stop_token stop)>
            download;
        QString modelsFolder; // default: whisperModelsFolder()
    };

    explicit SpeechSettingsScreenModel(QObject *parent = nullptr);
    SpeechSettingsScreenModel(Services services, QObject *parent = nullptr);
    ~SpeechSettingsScreenModel() override;

    QVariantList voiceChoices() const { return m_voiceChoices; }
    QString defaultSpeechVoice() const;
    void setDefaultSpeechVoice(const QString &voice);
    QString defaultVoiceLabel() const;
    QVariantList recognitionModels() const;
    QString downloadError() const { return m_downloadError; }
    double downloadProgress() const { return m_progress; }

    // Lists the voices again (each time the page is shown).
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void downloadModel(const QString &name);
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE void removeModel(const QString &name);

Q_SIGNALS:
    void voiceChoicesChanged();
    void defaultSpeechVoiceChanged();
    void recognitionModelsChanged();
    void downloadProgressChanged();

private:
    QCoro::Task<> runDownload(QString name);

    Services m_services;
    QVariantList m_voiceChoices;
    QString m_downloading;
    double m_progress = 0;
    QString m_downloadError;
    std::optional<std::stop_source> m_stop;
};

} // namespace velmora

#pragma once

// Sample translation screens for the gallery: settings in a temporary folder,
// no provider, and results restored as a window would keep them. Nothing of
// the user's is read or written.

#include "Velmora/Translation/TranslationLanguageSettings.h"
#include "Velmora/Translation/TranslationViewModel.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class Credentials;
class InMemorySecretStore;
class SettingsStore;
class UserSettings;

class TranslationSample : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TranslationSample(QObject *parent = nullptr);
    ~TranslationSample() override;

    // "results": three models with a short, a long and a failed answer and
    // one still answering; "arabic": into Arabic; "empty": nothing typed yet.
    Q_INVOKABLE velmora::TranslationViewModel *newViewModel(const QString &kind);
    Q_INVOKABLE velmora::TranslationLanguageSettings *newLanguageSettings();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_shared;
    std::unique_ptr<SettingsStore> m_standard;
    std::unique_ptr<InMemorySecretStore> m_secrets;
    std::unique_ptr<Credentials> m_credentials;
    std::unique_ptr<UserSettings> m_settings;
};

} // namespace velmora

#pragma once

// The voice-input settings page: the recording shortcut, whether the text
// also stays on the clipboard, and the transcription model: a model of a
// provider that can transcribe (the menu chooses whose models are listed) or
// the recognizer on the machine. Every choice is stored at once, which sets
// the dictation shortcut up again.

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmora {

class ModelService;
class VoiceInputSettings;

class VoiceInputSettingsScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool copyToClipboard READ copyToClipboard WRITE setCopyToClipboard NOTIFY changed)
    Q_PROPERTY(QString shortcutKey READ shortcutKey WRITE setShortcutKey NOTIFY changed)
    // [{id, name, ownsSavedModel}] of the providers that can transcribe.
    Q_PROPERTY(QVariantList providers READ providers NOTIFY changed)
    Q_PROPERTY(QString selectedProviderId READ selectedProviderId WRITE setSelectedProviderId NOTIFY changed)
    Q_PROPERTY(QString selectedProviderLabel READ selectedProviderLabel NOTIFY changed)
    // [{title, subtitle, selected, model, providerId}]: the chosen provider's models, then the on-device one.
    Q_PROPERTY(QVariantList modelRows READ modelRows NOTIFY changed)
    // Whether this session can hear the shortcut in other applications.
    Q_PROPERTY(bool shortcutAvailable READ shortcutAvailable WRITE setShortcutAvailable NOTIFY changed)

public:
    explicit VoiceInputSettingsScreenModel(QObject *parent = nullptr);
    VoiceInputSettingsScreenModel(VoiceInputSettings &settings, ModelService &models, QObject *parent = nullptr);

    bool copyToClipboard() const;
    void setCopyToClipboard(bool copy);
    QString shortcutKey() const;
    void setShortcutKey(const QString &rawValue);
    QVariantList providers() const;
    QString selectedProviderId() const;
    void setSelectedProviderId(const QString &id);
    QString selectedProviderLabel() const;
    QVariantList modelRows() const;
    bool shortcutAvailable() const;
    void setShortcutAvailable(bool available);

    Q_INVOKABLE void selectModel(const QString &providerId, const QString &model);
    // The provider the menu starts on: the saved model's, else the first that transcribes.
    Q_INVOKABLE void initializeSelectedProvider();

    static QString qualityLabel(const QString &model);
    static constexpr char onDeviceModel[] = "siri";

Q_SIGNALS:
    void changed();

private:
    VoiceInputSettings &m_settings;
    ModelService &m_models;
    std::optional<QUuid> m_selectedProvider;
    std::optional<bool> m_shortcutAvailable;
};

} // namespace velmora

#pragma once

// The prompt and the image model of the generation panel, kept across
// launches in the application's own settings ("tti.prompt",
// "tti.selectedModel"); every edit is stored at once.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class SettingsStore;

class ImageGenerationPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(QString selectedModel READ selectedModel NOTIFY selectionChanged)
    // UUID text, empty for none.
    Q_PROPERTY(QString selectedProviderId READ selectedProviderId NOTIFY selectionChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY selectionChanged)

public:
    explicit ImageGenerationPanelModel(QObject *parent = nullptr);
    explicit ImageGenerationPanelModel(SettingsStore &standard, QObject *parent = nullptr);

    QString prompt() const;
    void setPrompt(const QString &prompt);
    QString selectedModel() const;
    QString selectedProviderId() const;
    QString displayName() const;

    Q_INVOKABLE void select(const QString &providerId, const QString &model);

Q_SIGNALS:
    void promptChanged();
    void selectionChanged();

private:
    SettingsStore &m_standard;
};

} // namespace velmora

#pragma once

// The prompt and the image model of the generation panel, kept across
// launches in the application's own settings ("tti.prompt",
// "tti.selectedModel"); every edit is stored at once.
//
// The panel shows a model that draws: when no provider set up lists the
// stored one (a first open: "dall-e-3", which few profiles serve), the first
// model that a provider lists and that draws images stands in, until the user
// picks one. When no provider lists any such model, the panel says so and
// how to add one.

#include "Velmora/Preferences/SelectedProviderModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ModelService;
class SettingsStore;

class ImageGenerationPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(QString selectedModel READ selectedModel NOTIFY selectionChanged)
    // UUID text, empty for none.
    Q_PROPERTY(QString selectedProviderId READ selectedProviderId NOTIFY selectionChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY selectionChanged)
    // Empty while a provider lists a model that draws images; else what to do.
    Q_PROPERTY(QString noDrawingModelNote READ noDrawingModelNote NOTIFY selectionChanged)

public:
    explicit ImageGenerationPanelModel(QObject *parent = nullptr);
    // models: the model lists of the providers set up (ModelService::shared() when null).
    explicit ImageGenerationPanelModel(SettingsStore &standard, ModelService *models = nullptr,
                                       QObject *parent = nullptr);

    QString prompt() const;
    void setPrompt(const QString &prompt);
    QString selectedModel() const;
    QString selectedProviderId() const;
    QString displayName() const;
    QString noDrawingModelNote() const;

    Q_INVOKABLE void select(const QString &providerId, const QString &model);

Q_SIGNALS:
    void promptChanged();
    void selectionChanged();

private:
    // The stored choice, or the model that stands in for it.
    SelectedProviderModel effective() const;

    SettingsStore &m_standard;
    ModelService &m_models;
};

} // namespace velmora

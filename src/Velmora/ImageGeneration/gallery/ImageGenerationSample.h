#pragma once

// A sample image history for the gallery: a store in memory with a few
// generations of drawn pictures (one, two and three images) and a user
// message, and panel settings in a temporary folder. Nothing of the user's
// is read or written.

#include "Velmora/ImageGeneration/ImageGenerationPanelModel.h"
#include "Velmora/ImageGeneration/ImageGenerationViewModel.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class ModelService;
class PersistenceController;
class SettingsStore;

class ImageGenerationSample : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ImageGenerationSample(QObject *parent = nullptr);
    ~ImageGenerationSample() override;

    // "history": the sample generations; "empty": none.
    Q_INVOKABLE velmora::ImageGenerationViewModel *newViewModel(const QString &kind);
    Q_INVOKABLE velmora::ImageGenerationPanelModel *newPanel();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_standard;
    std::unique_ptr<PersistenceController> m_store;
    std::unique_ptr<PersistenceController> m_empty;
    // A provider that lists two models that draw, and a chat model.
    std::unique_ptr<ModelService> m_models;
};

} // namespace velmora

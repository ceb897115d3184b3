#pragma once

// A named set of built-in models with designated companions for image input,
// reasoning and web search, and the registry holding such sets.

#include "Velmora/Providers/ConversationModel.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

struct ModelBundle {
    QString identifier;
    QList<ConversationModel> models;
    std::optional<ConversationModel> visionModel;
    std::optional<ConversationModel> thinkingModel;
    std::optional<ConversationModel> searchModel;

    // "gpt-4o-bundle" and "gpt-4o-mini-bundle", each built once.
    static const ModelBundle &gpt4oBundle();
    static const ModelBundle &gpt4oMiniBundle();

    friend bool operator==(const ModelBundle &, const ModelBundle &) = default;
};

class ModelBundleService {
public:
    // The given bundles followed by the two built-in ones.
    explicit ModelBundleService(QList<ModelBundle> bundles = {});

    const QList<ModelBundle> &registry() const { return m_registry; }

private:
    QList<ModelBundle> m_registry;
};

} // namespace velmora

#pragma once

// A model list of an OpenAI-style endpoint: {"object": ..., "data": [{"id", "object"}]}.

#include "Foundation/JsonFwd.h"
#include "LLMClients/KeyStyle.h"

#include <QList>
#include <QString>

namespace velmora {

struct ModelsResponse {
    // Other members of a model entry (its owner, ...) are ignored.
    struct ModelData {
        QString id;
        QString object;
        friend bool operator==(const ModelData &, const ModelData &) = default;
        static ModelData fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::AsDeclared);
        OrderedJson toJson(KeyStyle style = KeyStyle::AsDeclared) const;
    };

    QString object;
    QList<ModelData> data;

    friend bool operator==(const ModelsResponse &, const ModelsResponse &) = default;
    // Every field is required. Throws DecodingError.
    static ModelsResponse fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::AsDeclared);
    OrderedJson toJson(KeyStyle style = KeyStyle::AsDeclared) const;
};

} // namespace velmora

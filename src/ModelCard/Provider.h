#pragma once

// One provider of the public model catalogue and its models, keyed by the
// catalogue's model key (which need not equal the model's id).

#include "ModelCard/Model.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::modelcard {

struct Provider {
    QString id;
    std::optional<QStringList> env;
    std::optional<QString> npm;
    std::optional<QString> api;
    QString name;
    std::optional<QString> doc;
    QMap<QString, Model> models;

    bool operator==(const Provider &) const = default;
};

size_t qHash(const Provider &value, size_t seed = 0) noexcept;

} // namespace velmora::modelcard

template<>
struct std::hash<velmora::modelcard::Provider> {
    size_t operator()(const velmora::modelcard::Provider &p) const noexcept { return velmora::modelcard::qHash(p); }
};

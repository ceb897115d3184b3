#pragma once

// A provider-model selection with an identity of its own, as the quick-access
// window keeps each tab's models: {"id":"<UUID>","providerId":"<UUID>","model":"..."}.
// Equality and hashing go through the raw value, so the id takes part.

#include "Foundation/JsonFwd.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

struct IdentifiedProviderModel {
    QUuid id = makeID();
    std::optional<QUuid> providerId;
    QString model;

    static QUuid makeID() { return QUuid::createUuid(); }

    QString rawValue() const;
    static std::optional<IdentifiedProviderModel> fromRawValue(const QString &text);

    friend bool operator==(const IdentifiedProviderModel &a, const IdentifiedProviderModel &b)
    {
        return a.rawValue() == b.rawValue();
    }
};

size_t qHash(const IdentifiedProviderModel &value, size_t seed = 0);

void to_json(Json &json, const IdentifiedProviderModel &value);
void to_json(OrderedJson &json, const IdentifiedProviderModel &value);
// A missing, null or malformed "id" gives a fresh random id; a malformed
// "providerId" or a missing "model" throws DecodingError.
void from_json(const Json &json, IdentifiedProviderModel &value);
void from_json(const OrderedJson &json, IdentifiedProviderModel &value);

} // namespace velmora

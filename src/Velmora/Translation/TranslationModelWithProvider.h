#pragma once

// One model chosen for translation: the provider that serves it (absent for a
// choice made before providers were recorded) and the model's name. JSON:
// {"providerID":"<UUID>","model":"..."}, "providerID" left out when absent.

#include "Foundation/JsonFwd.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

struct TranslationModelWithProvider {
    std::optional<QUuid> providerID;
    QString model;

    friend bool operator==(const TranslationModelWithProvider &, const TranslationModelWithProvider &) = default;

    // The compact JSON text (UTF-8) stored per chosen model.
    QByteArray toJson() const;
    // Throws DecodingError.
    static TranslationModelWithProvider fromJson(const QByteArray &json);
};

size_t qHash(const TranslationModelWithProvider &value, size_t seed = 0);

void to_json(Json &json, const TranslationModelWithProvider &value);
// A missing or null "providerID" reads as none; a missing "model", a
// "providerID" that is no UUID or a member of another type throws DecodingError.
void from_json(const Json &json, TranslationModelWithProvider &value);

} // namespace velmora

#pragma once

// A remembered choice of a model, optionally with the provider that serves
// it, stored in a string setting as its compact JSON text (the raw value):
// {"providerId":"<UPPER-CASE UUID>","model":"..."}, "providerId" only when
// there is one. Equality and hashing go through the raw value.

#include "Foundation/JsonFwd.h"

#include <QString>
#include <QUuid>

#include <concepts>
#include <optional>

namespace velmora {

// The two members every provider-model selection has.
template<typename T>
concept ProviderModelProtocol = requires(T value) {
    { value.providerId } -> std::convertible_to<std::optional<QUuid>>;
    { value.model } -> std::convertible_to<QString>;
};

struct SelectedProviderModel {
    // Absent means any provider that serves the model.
    std::optional<QUuid> providerId;
    QString model;

    static SelectedProviderModel withoutProvider(const QString &model) { return {std::nullopt, model}; }

    static SelectedProviderModel defaultChatModel();
    static SelectedProviderModel defaultSTTModel();
    static SelectedProviderModel defaultTTSModel();
    static SelectedProviderModel defaultImageModel();

    // The compact JSON text; "{}" when it cannot be encoded.
    QString rawValue() const;
    // None when the text is not a valid selection record.
    static std::optional<SelectedProviderModel> fromRawValue(const QString &text);

    // The provider's UUID text (or "nil"), "_", the model id.
    QString id() const;

    friend bool operator==(const SelectedProviderModel &a, const SelectedProviderModel &b)
    {
        return a.rawValue() == b.rawValue();
    }
};

size_t qHash(const SelectedProviderModel &value, size_t seed = 0);

void to_json(Json &json, const SelectedProviderModel &value);
void to_json(OrderedJson &json, const SelectedProviderModel &value);
// Throws DecodingError when "model" is missing or not text, or "providerId" is
// present and not a UUID.
void from_json(const Json &json, SelectedProviderModel &value);
void from_json(const OrderedJson &json, SelectedProviderModel &value);

} // namespace velmora

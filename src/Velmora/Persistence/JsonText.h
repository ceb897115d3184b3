#pragma once

// JSON kept as text inside stored rows (tool status, tool calls, transport
// settings): UTF-8 text of compact JSON. Reading never fails its caller: text
// that is absent or does not decode gives no value, and the reason is logged.

#include "Foundation/Json.h"

#include <QString>

#include <optional>

namespace velmora {

void logJSONTextFailure(const char *operation, const QString &reason);

template<typename T>
std::optional<T> decodeJSONString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    try {
        return json::parse(text->toUtf8()).template get<T>();
    } catch (const std::exception &e) {
        logJSONTextFailure("decoding", errorMessage(e));
        return std::nullopt;
    }
}

template<typename T>
std::optional<QString> encodeJSONString(const T &value)
{
    try {
        Json encoded = value;
        return QString::fromUtf8(json::dump(encoded));
    } catch (const std::exception &e) {
        logJSONTextFailure("encoding", errorMessage(e));
        return std::nullopt;
    }
}

} // namespace velmora

#pragma once

// The error body of an OpenAI-protocol endpoint:
//   {"error": {"code": ..., "type": ..., "message": ...}, "raw": base64}
// Read with the keys as written (no key conversion).

#include "Foundation/JsonFwd.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

struct OpenAIErrorResponse {
    struct Error {
        // Read leniently: a number is kept as its decimal text, any other
        // non-text value leaves it absent.
        std::optional<QString> code;
        // Read leniently: anything but text leaves it absent.
        std::optional<QString> type;
        QString message;

        friend bool operator==(const Error &, const Error &) = default;

        static Error fromJson(const Json &value); // throws DecodingError
        Json toJson() const;
    };

    Error error;
    std::optional<QByteArray> raw;

    friend bool operator==(const OpenAIErrorResponse &, const OpenAIErrorResponse &) = default;

    // "error" is required; "raw", when present, must be base64 text.
    static OpenAIErrorResponse fromJson(const Json &value); // throws DecodingError
    Json toJson() const;
};

// The flat error body of servers that answer {"code": 1001, "message": "..."}.
struct GeneralHttpError {
    std::optional<std::int64_t> code;
    std::optional<QString> message;

    friend bool operator==(const GeneralHttpError &, const GeneralHttpError &) = default;

    static GeneralHttpError fromJson(const Json &value); // throws DecodingError
    Json toJson() const;
};

} // namespace velmora

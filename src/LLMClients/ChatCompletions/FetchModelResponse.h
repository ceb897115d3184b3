#pragma once

// The answer of an OpenAI-style model list: {"data": [{"id": ...}, ...]}.
// Only ever read; other members are ignored.

#include "Foundation/JsonFwd.h"

#include <QList>
#include <QString>

namespace velmora {

struct FetchModelDetail {
    QString id;

    friend bool operator==(const FetchModelDetail &, const FetchModelDetail &) = default;
    static FetchModelDetail fromJson(const OrderedJson &value); // throws DecodingError
};

struct FetchModelResponse {
    QList<FetchModelDetail> data;

    friend bool operator==(const FetchModelResponse &, const FetchModelResponse &) = default;
    // "data" is required, and so is every element's "id". Throws DecodingError.
    static FetchModelResponse fromJson(const OrderedJson &value);
};

} // namespace velmora

#pragma once

// An annotation on a reply's text, such as a cited web source. Equal field by
// field, so repeated annotations can be dropped.

#include "Foundation/JsonFwd.h"
#include "LLMClients/KeyStyle.h"

#include <QString>

#include <cstddef>
#include <optional>

namespace velmora {

struct MessageAnnotation {
    struct URLCitation {
        std::optional<QString> title;
        std::optional<QString> url;

        friend bool operator==(const URLCitation &, const URLCitation &) = default;
        // Other members (positions in the text) are ignored.
        static URLCitation fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
        OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
    };

    std::optional<QString> type;
    std::optional<URLCitation> urlCitation;

    friend bool operator==(const MessageAnnotation &, const MessageAnnotation &) = default;

    static MessageAnnotation fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
    OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
};

size_t qHash(const MessageAnnotation::URLCitation &citation, size_t seed = 0);
size_t qHash(const MessageAnnotation &annotation, size_t seed = 0);

} // namespace velmora

template<>
struct std::hash<velmora::MessageAnnotation> {
    size_t operator()(const velmora::MessageAnnotation &a) const noexcept { return velmora::qHash(a); }
};

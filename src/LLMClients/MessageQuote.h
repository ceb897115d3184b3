#pragma once

// One numbered source that a reply cites. Its number is its identity.

#include "Foundation/JsonFwd.h"
#include "LLMClients/KeyStyle.h"

#include <QString>

#include <cstdint>

namespace velmora {

struct MessageQuote {
    std::int64_t num = 0;
    QString url;
    QString title;

    std::int64_t id() const { return num; }
    friend bool operator==(const MessageQuote &, const MessageQuote &) = default;

    // Keys "num", "url", "title", all required, the same in every key style.
    static MessageQuote fromJson(const OrderedJson &value, KeyStyle style = KeyStyle::SnakeCase);
    OrderedJson toJson(KeyStyle style = KeyStyle::SnakeCase) const;
};

} // namespace velmora

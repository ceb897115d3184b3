#pragma once

// Readable failure output for the client core's values.

#include "Foundation/Json.h"
#include "LLMClients/KeyStyle.h"
#include "LLMClients/SharedText.h"
#include "support/QtPrinters.h"

#include <ostream>

namespace velmora {

inline void PrintTo(const SharedText &text, std::ostream *out) { *out << '"' << text.toString().toStdString() << '"'; }

// Records print as their stored JSON.
template<typename T>
    requires requires(const T &value) { value.toJson(KeyStyle::AsDeclared); }
void PrintTo(const T &value, std::ostream *out)
{
    *out << json::dump(OrderedJson(value.toJson(KeyStyle::AsDeclared))).toStdString();
}

} // namespace velmora

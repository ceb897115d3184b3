#pragma once

// The name a newly stored provider gets: the vendor's display name, or, when
// providers of that vendor exist, the display name followed by "-" and one more
// than the largest number any of their names ends in ("OpenAI-3").

#include "Velmora/Providers/LLMVendor.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class StoredProvider;

struct StoredProviderName {
    std::optional<QString> vendor; // the row's vendor text
    std::optional<QString> name;
};

// Only rows whose vendor text is the vendor's raw value count; a name counts
// when the text after its last "-" is an optional "+" or "-" and digits, within
// the signed 64-bit range.
QString uniqueProviderName(LLMVendor vendor, const std::vector<StoredProviderName> &rows);
QString uniqueProviderName(LLMVendor vendor, const std::vector<std::shared_ptr<StoredProvider>> &rows);

} // namespace velmora

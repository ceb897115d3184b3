#pragma once

#include "Velmora/Persistence/Predicate.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct EntityDescription;

struct SortDescriptor {
    std::string attribute;
    bool ascending = true;
};

// What to fetch: the rows of one entity that match the predicate, in the order
// of the sort descriptors (rows that compare equal keep the order in which they
// were stored), at most fetchLimit of them after skipping fetchOffset.
struct FetchRequest {
    const EntityDescription *entity = nullptr;
    Predicate predicate;
    std::vector<SortDescriptor> sortDescriptors;
    std::optional<int> fetchLimit;
    int fetchOffset = 0;
};

} // namespace velmora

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
// of the sort descriptors, at most fetchLimit of them after skipping
// fetchOffset. Rows that compare equal come in the order in which they were
// stored, reversed when the last sort descriptor is descending (so that an
// index on the sort keys serves the whole order); unsaved objects count as
// stored after every saved row.
struct FetchRequest {
    const EntityDescription *entity = nullptr;
    Predicate predicate;
    std::vector<SortDescriptor> sortDescriptors;
    std::optional<int> fetchLimit;
    int fetchOffset = 0;
};

} // namespace velmora

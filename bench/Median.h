#pragma once

// The middle of a benchmark's sorted samples (the upper one of an even
// count), 0 for none.

#include <algorithm>
#include <vector>

namespace velmora::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace velmora::bench

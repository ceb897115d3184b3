#pragma once

// The middle of a benchmark's sorted samples (the upper one of an even
// count), and the sample at a fraction of them; 0 for none.

#include <algorithm>
#include <vector>

namespace velmora::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// quantile(values, 0.99): the sample that 99% of them do not exceed.
inline double quantile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return 0;
    const auto at = std::size_t(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

} // namespace velmora::bench

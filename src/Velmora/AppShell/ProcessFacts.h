#pragma once

namespace velmora {

// True inside test and design-preview processes, which mark themselves at start.
bool isTestOrPreviewProcess();
void setTestOrPreviewProcess(bool value);

// This build is distributed directly, never through a platform store.
inline constexpr bool isDedicatedDistribution = true;

} // namespace velmora

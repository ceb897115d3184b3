#pragma once

// The application group: names the shared settings suite and the group's folder.

namespace velmora::AppConstant {
inline constexpr char16_t appGroupIdentifier[] = u"group.app.velmora";
} // namespace velmora::AppConstant

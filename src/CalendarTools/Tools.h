#pragma once

// The tools of the module: each blocks on the data server and returns the
// tool's JSON text, or nothing when the name is not one of its tools.

#include <QString>

#include <optional>

namespace velmora::calendar {

std::optional<QString> runEventTool(const QString &tool, const QString &arguments);
std::optional<QString> runReminderTool(const QString &tool, const QString &arguments);

} // namespace velmora::calendar

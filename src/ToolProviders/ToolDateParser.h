#pragma once

// Reads the date-time texts models write into tool arguments: a full date
// with a time of day in whole seconds, with a zone designator (Z or ±hh:mm)
// or without one. A time without a zone is the user's local time, as the tool
// descriptions tell the model. Anything else (a date alone, fractions of a
// second, other forms) gives nothing. Thread-safe.

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmora {

class ToolDateParser {
public:
    static ToolDateParser &shared();

    std::optional<QDateTime> parse(const QString &text) const;
};

} // namespace velmora

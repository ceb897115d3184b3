#pragma once

// Identifiers as text, in the one form the application stores, links and
// compares them: upper-case hexadecimal without braces.

#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

inline QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The empty text when there is no identifier.
inline QString uuidText(const std::optional<QUuid> &id)
{
    return id ? uuidText(*id) : QString();
}

inline QString newUuidText()
{
    return uuidText(QUuid::createUuid());
}

} // namespace velmora

#pragma once

// Conversions between typed values and their stored form, and the stored
// form's order (private to the persistence folder). The order is SQLite's:
// no value < numbers < text (by code point) < bytes.

#include "Foundation/UuidText.h"
#include "Velmora/Persistence/EntityDescription.h"

#include <QUuid>
#include <QVariant>

namespace velmora::stored {

// The stored form of a typed predicate value for an attribute of type; throws
// StoreError when the value does not fit the attribute.
QVariant fromTyped(AttributeType type, const QVariant &value, const char *attribute);
// A column value as read from SQLite, in the form objects keep.
QVariant fromColumn(AttributeType type, const QVariant &column);
// Negative, zero or positive.
int compare(const QVariant &a, const QVariant &b);
// The value SQL gets bound for an attribute of type when it holds no value.
QVariant defaultValue(AttributeType type);

} // namespace velmora::stored

#pragma once

#include <QDateTime>

namespace velmora {

// The store's clocks: whole seconds (conversations, teams, images) and
// milliseconds (messages) since 1 January 1970 UTC, truncated.
inline qint64 storeSecondsNow() { return QDateTime::currentMSecsSinceEpoch() / 1000; }
inline qint64 storeMillisecondsNow() { return QDateTime::currentMSecsSinceEpoch(); }

} // namespace velmora

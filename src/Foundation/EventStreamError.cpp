/*
 * Builds the failures of a streamed reply, each pairing a kind that code can test with a finished
 * sentence for the user.
 */
#include "Foundation/EventStreamError.h"

namespace velmora {

EventStreamError EventStreamError::notAnEventStream(const std::optional<QByteArray> &contentType)
{
    // The server's own text is cut to 100 characters so that an odd header cannot swamp the
    // message.
    return {Kind::NotAnEventStream,
            QStringLiteral("The server's reply is not an event stream (content type %1).")
                .arg(contentType ? QString::fromLatin1(*contentType).left(100) : QStringLiteral("none"))};
}

EventStreamError EventStreamError::idle(std::chrono::milliseconds timeout)
{
    // 30000 ms reads "30 s", while 1500 ms stays "1500 ms".
    const QString span = timeout.count() % 1000 == 0 ? QStringLiteral("%1 s").arg(timeout.count() / 1000)
                                                     : QStringLiteral("%1 ms").arg(timeout.count());
    return {Kind::Idle, QStringLiteral("The server sent no reply data for %1; the reply was stopped.").arg(span)};
}

EventStreamError EventStreamError::tooLarge(qsizetype limit)
{
    return {Kind::TooLarge, QStringLiteral("The reply grew beyond %L1 characters; it was stopped.").arg(limit)};
}

EventStreamError EventStreamError::cutOff()
{
    return {Kind::CutOff, QStringLiteral("The connection closed before the reply was complete.")};
}

} // namespace velmora

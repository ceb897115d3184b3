#pragma once

// The failures of a streamed reply read as server-sent events, and the cap on
// its size (see EventStreamReader.h). Kept apart from the reader so that
// decoders need nothing of HTTP.

#include "Foundation/Error.h"

#include <QByteArray>

#include <chrono>
#include <optional>

namespace velmora {

class EventStreamError : public Error {
public:
    enum class Kind { NotAnEventStream, Idle, TooLarge, CutOff };

    static EventStreamError notAnEventStream(const std::optional<QByteArray> &contentType);
    static EventStreamError idle(std::chrono::milliseconds timeout);
    static EventStreamError tooLarge(qsizetype limit);
    static EventStreamError cutOff();

    Kind kind() const { return m_kind; }

private:
    EventStreamError(Kind kind, QString message) : Error(std::move(message)), m_kind(kind) {}
    Kind m_kind;
};

// The text a reply has grown by, in characters (UTF-16 code units).
class ReplySizeLimit {
public:
    static constexpr qsizetype defaultLimit = 64 * 1024 * 1024;

    explicit ReplySizeLimit(qsizetype limit = defaultLimit) : m_limit(limit) {}

    // Throws EventStreamError(TooLarge) once the total passes the limit.
    void add(qsizetype characters)
    {
        m_total += characters;
        if (m_total > m_limit)
            throw EventStreamError::tooLarge(m_limit);
    }

private:
    qsizetype m_limit;
    qsizetype m_total = 0;
};

} // namespace velmora

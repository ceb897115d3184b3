#pragma once

// Server-sent events from a byte stream that arrives in arbitrary chunks. An
// event ends at a blank line; its "data:" lines are joined with line feeds, so
// a message written over several lines arrives whole. Comment lines and unknown
// fields are skipped; an event without data is not delivered. The stream's
// last event id and its reconnection time are kept, for resuming it.

#include "Foundation/LineSplitter.h"

#include <QByteArray>

#include <optional>

namespace velmora {

struct SSEEvent {
    QByteArray type; // empty when the event named none
    QByteArray data;
};

class SSEEventReader {
public:
    // onEvent(SSEEvent &&) runs for every complete event in chunk.
    template<typename F>
    void feed(QByteArrayView chunk, F &&onEvent)
    {
        m_lines.feed(chunk, [&](QByteArrayView line) { takeLine(line, onEvent); });
    }

    // The stream ended: a last line without a break still counts; an event not
    // closed by a blank line is dropped, as the event-stream format says.
    template<typename F>
    void finish(F &&onEvent)
    {
        m_lines.finish([&](QByteArrayView line) { takeLine(line, onEvent); });
        reset();
    }

    // The id of the last event that ended (delivered or not); nothing before one named an id.
    const std::optional<QByteArray> &lastEventId() const { return m_lastEventId; }
    // The reconnection time the stream asked for ("retry:"), in milliseconds.
    std::optional<qint64> retry() const { return m_retry; }

private:
    template<typename F>
    void takeLine(QByteArrayView line, F &onEvent)
    {
        if (line.isEmpty()) {
            if (m_idBuffer)
                m_lastEventId = m_idBuffer;
            if (m_hasData)
                onEvent(SSEEvent{std::move(m_type), std::move(m_data)});
            reset();
            return;
        }
        if (line.front() == ':')
            return;
        const qsizetype colon = line.indexOf(':');
        const QByteArrayView field = colon < 0 ? line : line.first(colon);
        QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
        if (value.startsWith(' '))
            value = value.sliced(1);
        if (field == "data") {
            if (m_hasData)
                m_data.append('\n');
            m_data.append(value);
            m_hasData = true;
        } else if (field == "event") {
            m_type = value.trimmed().toByteArray();
        } else if (field == "id") {
            if (!value.contains('\0'))
                m_idBuffer = value.toByteArray();
        } else if (field == "retry") {
            bool digits = !value.isEmpty() && value.size() <= 9;
            for (const char c : value)
                digits = digits && c >= '0' && c <= '9';
            if (digits)
                m_retry = value.toLongLong();
        }
    }

    void reset()
    {
        m_type.clear();
        m_data.clear();
        m_hasData = false;
    }

    LineSplitter m_lines;
    std::optional<QByteArray> m_idBuffer; // kept from event to event, as the format says
    std::optional<QByteArray> m_lastEventId;
    std::optional<qint64> m_retry;
    QByteArray m_type;
    QByteArray m_data;
    bool m_hasData = false;
};

} // namespace velmora

#pragma once

// Server-sent events from a byte stream that arrives in arbitrary chunks. An
// event ends at a blank line; its "data:" lines are joined with line feeds, so
// a message written over several lines arrives whole. Comment lines and unknown
// fields are skipped; an event without data is not delivered.

#include "Foundation/LineSplitter.h"

#include <QByteArray>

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

private:
    template<typename F>
    void takeLine(QByteArrayView line, F &onEvent)
    {
        if (line.isEmpty()) {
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
        }
    }

    void reset()
    {
        m_type.clear();
        m_data.clear();
        m_hasData = false;
    }

    LineSplitter m_lines;
    QByteArray m_type;
    QByteArray m_data;
    bool m_hasData = false;
};

} // namespace velmora

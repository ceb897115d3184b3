/*
 * Gathers the lines of a streamed answer into one pending event and passes it, decoded by its
 * name, to the sink.
 */
#include "OpenAISDK/ResponsesEventReader.h"

namespace velmora {

void ResponsesEventReader::feedLine(QByteArrayView line)
{
    if (line.isEmpty()) {
        dispatch();
        m_name.reset();
        m_data.clear();
    } else if (line.startsWith("event: ")) {
        dispatch();
        m_name = QString::fromUtf8(line.sliced(7));
        m_data.clear();
    } else if (line.startsWith("data: ")) {
        if (!m_data.isEmpty())
            m_data.append('\n');
        m_data.append(line.sliced(6));
    }
}

void ResponsesEventReader::finish()
{
    dispatch();
    m_name.reset();
    m_data.clear();
}

void ResponsesEventReader::dispatch()
{
    if (!m_name || m_data.isEmpty())
        return;
    // If decode throws, m_data is still full, and a further line or finish() could dispatch the
    // same event again.
    m_sink(ResponseStreamEvent::decode(*m_name, m_data));
    m_data.clear();
}

} // namespace velmora

/*
 * Chains streams by keeping an index to the member being read; when that member answers 0, read()
 * closes it and goes on to the next within the same call. open() must come first, since read()
 * answers -1 in any status but open.
 */
#include "OpenAISDK/CombinedInputStream.h"

namespace velmora {

CombinedInputStream::CombinedInputStream(QList<std::shared_ptr<InputStream>> streams) : m_streams(std::move(streams)) {}

void CombinedInputStream::open()
{
    if (m_status != Status::notOpen)
        return;
    m_status = Status::opening;
    if (m_streams.isEmpty()) {
        m_status = Status::atEnd;
        return;
    }
    // A failure to open is not checked here: the first read gets -1 from the member and takes over
    // its error.
    m_streams[m_currentIndex]->open();
    m_status = Status::open;
}

qint64 CombinedInputStream::read(char *buffer, qint64 maxLength)
{
    if (m_status != Status::open)
        return -1;
    while (m_currentIndex < m_streams.size()) {
        InputStream &member = *m_streams[m_currentIndex];
        if (member.streamStatus() == Status::notOpen)
            member.open();
        const qint64 n = member.read(buffer, maxLength);
        if (n > 0)
            return n;
        if (n < 0) {
            m_error = member.streamError().value_or(QStringLiteral("A part of the upload could not be read."));
            m_status = Status::error;
            return -1;
        }
        member.close();
        ++m_currentIndex;
    }
    m_status = Status::atEnd;
    return 0;
}

bool CombinedInputStream::hasBytesAvailable() const
{
    if (m_currentIndex >= m_streams.size())
        return false;
    if (m_streams[m_currentIndex]->hasBytesAvailable())
        return true;
    // A later member may still hold bytes, which only a read can tell, so true may precede a read
    // that answers 0.
    return m_currentIndex + 1 < m_streams.size();
}

void CombinedInputStream::close()
{
    for (const auto &stream : m_streams)
        stream->close();
    m_status = Status::closed;
}

} // namespace velmora

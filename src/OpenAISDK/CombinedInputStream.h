#pragma once

// Several input streams read as one: the bytes of the first, then those of
// the second, and so on. The streamed multipart upload chains its in-memory
// head, the caller's audio and its in-memory tail with it, so the audio is
// sent while it is read and never held whole.
//
// A member is opened when reading reaches it and closed when it is used up;
// one read never mixes bytes of two members. After the last member the
// stream is at its end: that read answers 0, every later one -1. A member's
// read error becomes this stream's error.

#include "OpenAISDK/InputStream.h"

#include <QList>

namespace velmora {

class CombinedInputStream : public InputStream {
public:
    explicit CombinedInputStream(QList<std::shared_ptr<InputStream>> streams);

    const QList<std::shared_ptr<InputStream>> &streams() const { return m_streams; }
    qsizetype currentIndex() const { return m_currentIndex; }

    Status streamStatus() const override { return m_status; }
    std::optional<QString> streamError() const override { return m_error; }
    // Opens the first member; only a stream that was never opened opens.
    void open() override;
    // Closes every member, read or not.
    void close() override;
    qint64 read(char *buffer, qint64 maxLength) override;
    bool hasBytesAvailable() const override;

private:
    QList<std::shared_ptr<InputStream>> m_streams;
    qsizetype m_currentIndex = 0;
    Status m_status = Status::notOpen;
    std::optional<QString> m_error;
};

} // namespace velmora

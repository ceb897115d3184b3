#pragma once

// A pull-based byte source read once from start to end: the body of a
// streamed upload. Modelled on the platform input streams the transcription
// upload was designed around: a status, open, read, close, and the error
// that ended reading. read() may block until bytes are there (a file read);
// a source that can run dry for a while should not be uploaded this way.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QIODevice;

namespace velmora {

class UploadSource;

class InputStream {
public:
    enum class Status { notOpen = 0, opening = 1, open = 2, reading = 3, writing = 4, atEnd = 5, closed = 6, error = 7 };

    virtual ~InputStream() = default;

    virtual Status streamStatus() const = 0;
    // The error that ended reading; set exactly when the status is error.
    virtual std::optional<QString> streamError() const = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    // Up to maxLength bytes into buffer: the count (> 0), 0 at the end, -1 on
    // an error or when the stream is not open.
    virtual qint64 read(char *buffer, qint64 maxLength) = 0;
    // Whether a read would give bytes (or must be tried to find out).
    virtual bool hasBytesAvailable() const = 0;
};

// A stream over bytes in memory.
class DataInputStream : public InputStream {
public:
    explicit DataInputStream(QByteArray data) : m_data(std::move(data)) {}

    Status streamStatus() const override { return m_status; }
    std::optional<QString> streamError() const override { return std::nullopt; }
    void open() override;
    void close() override { m_status = Status::closed; }
    qint64 read(char *buffer, qint64 maxLength) override;
    bool hasBytesAvailable() const override { return m_status == Status::open && m_offset < m_data.size(); }

private:
    QByteArray m_data;
    qsizetype m_offset = 0;
    Status m_status = Status::notOpen;
};

// A stream over an open or openable device (a QFile, for one): open() opens
// it for reading unless it already is, read() reads it, close() closes it.
class DeviceInputStream : public InputStream {
public:
    explicit DeviceInputStream(std::unique_ptr<QIODevice> device);
    // A stream over the file at path.
    static std::shared_ptr<DeviceInputStream> file(const QString &path);
    ~DeviceInputStream() override;

    Status streamStatus() const override { return m_status; }
    std::optional<QString> streamError() const override { return m_error; }
    void open() override;
    void close() override;
    qint64 read(char *buffer, qint64 maxLength) override;
    bool hasBytesAvailable() const override;

private:
    void failWith(QString message);

    std::unique_ptr<QIODevice> m_device;
    Status m_status = Status::notOpen;
    std::optional<QString> m_error;
};

// Feeds an HTTP upload from a stream: opens it on the first pull, reads
// pieces as the transfer asks for them, and ends the upload at the stream's
// end. A read error fails the request with the stream's error text.
std::shared_ptr<UploadSource> uploadFrom(std::shared_ptr<InputStream> stream);

} // namespace velmora

/*
 * Reads bytes from memory or from a device behind one status-driven interface, and feeds such a
 * stream to an HTTP upload. Reading works only in status open, which open() alone sets. It returns
 * no result, so a device that cannot be opened shows up as -1 from the first read, which the
 * upload turns into an exception.
 */
#include "OpenAISDK/InputStream.h"

#include "Foundation/Error.h"
#include "Foundation/HttpClient.h"

#include <QFile>
#include <QIODevice>

#include <cstring>

namespace velmora {

void DataInputStream::open()
{
    if (m_status == Status::notOpen)
        m_status = Status::open;
}

qint64 DataInputStream::read(char *buffer, qint64 maxLength)
{
    if (m_status != Status::open)
        return -1;
    // Ten bytes with the offset at 8 and a maxLength of 4 give 2; the next read finds nothing
    // left, answers 0 and ends the stream.
    const qint64 n = std::min<qint64>(maxLength, m_data.size() - m_offset);
    if (n <= 0) {
        m_status = Status::atEnd;
        return 0;
    }
    std::memcpy(buffer, m_data.constData() + m_offset, size_t(n));
    m_offset += n;
    return n;
}

DeviceInputStream::DeviceInputStream(std::unique_ptr<QIODevice> device) : m_device(std::move(device)) {}

DeviceInputStream::~DeviceInputStream() = default;

std::shared_ptr<DeviceInputStream> DeviceInputStream::file(const QString &path)
{
    return std::make_shared<DeviceInputStream>(std::make_unique<QFile>(path));
}

void DeviceInputStream::failWith(QString message)
{
    m_status = Status::error;
    m_error = std::move(message);
}

void DeviceInputStream::open()
{
    if (m_status != Status::notOpen)
        return;
    if (!m_device) {
        failWith(QStringLiteral("No audio source."));
        return;
    }
    // A device handed over already open for reading is used from its current position; a QFile,
    // for one, refuses a second open.
    if (!(m_device->openMode() & QIODevice::ReadOnly) && !m_device->open(QIODevice::ReadOnly)) {
        failWith(m_device->errorString());
        return;
    }
    m_status = Status::open;
}

void DeviceInputStream::close()
{
    if (m_device && m_device->isOpen())
        m_device->close();
    m_status = Status::closed;
}

qint64 DeviceInputStream::read(char *buffer, qint64 maxLength)
{
    if (m_status != Status::open)
        return -1;
    // A sequential device such as a pipe can be empty for now without being at its end. A read
    // could then answer 0, which would pass for the end and cut the upload short, so this blocks
    // the thread without a time limit.
    if (m_device->isSequential() && m_device->bytesAvailable() == 0 && !m_device->atEnd())
        m_device->waitForReadyRead(-1);
    const qint64 n = m_device->read(buffer, maxLength);
    if (n < 0) {
        failWith(m_device->errorString());
        return -1;
    }
    if (n == 0)
        m_status = Status::atEnd;
    return n;
}

bool DeviceInputStream::hasBytesAvailable() const
{
    // The status test must come first: open is reached only with a device, so the pointer is not
    // null after it.
    return m_status == Status::open && (m_device->bytesAvailable() > 0 || !m_device->atEnd());
}

namespace {

class StreamUpload : public UploadSource {
public:
    explicit StreamUpload(std::shared_ptr<InputStream> stream) : m_stream(std::move(stream)) {}
    ~StreamUpload() override
    {
        // Closes the stream even when the upload is dropped before its end, and even if others
        // still share it.
        if (m_stream)
            m_stream->close();
    }

    std::optional<QByteArray> pull(qsizetype maxBytes) override
    {
        // The transfer may ask again after the end; the stream must not be read then.
        if (m_ended)
            return std::nullopt;
        if (m_stream->streamStatus() == InputStream::Status::notOpen)
            m_stream->open();
        // Asks for at least one byte, since a read of zero bytes answers 0 and would look like the
        // end.
        QByteArray piece(std::max<qsizetype>(maxBytes, 1), Qt::Uninitialized);
        const qint64 n = m_stream->read(piece.data(), piece.size());
        if (n > 0) {
            piece.truncate(qsizetype(n));
            return piece;
        }
        if (n == 0) {
            m_ended = true;
            return std::nullopt;
        }
        throw Error(m_stream->streamError().value_or(QStringLiteral("The audio source could not be read.")));
    }

private:
    std::shared_ptr<InputStream> m_stream;
    // Needed because a stream may answer 0 only once: a DataInputStream answers -1 afterwards,
    // which pull would throw as an error.
    bool m_ended = false;
};

} // namespace

std::shared_ptr<UploadSource> uploadFrom(std::shared_ptr<InputStream> stream)
{
    return std::make_shared<StreamUpload>(std::move(stream));
}

} // namespace velmora

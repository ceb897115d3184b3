#pragma once

// The device a microphone writes into (push mode): it cuts what arrives into
// taps of a fixed number of frames and hands each one on in the microphone's
// own format, with its capture time; in the file mode it also appends the raw
// bytes to a file. Runs on the thread the microphone delivers on.

#include "Velmora/Speech/AudioPCMBuffer.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>

#include <functional>

class QFile;

namespace velmora {

class CaptureTap : public QIODevice {
public:
    using Handler = std::function<void(const AudioPCMBuffer &, AudioTime)>;

    CaptureTap(const QAudioFormat &format, int tapFrames, Handler handler);

    void setFile(QFile *file) { m_file = file; }
    static PCMFormat pcmFormat(const QAudioFormat &format);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override;

private:
    void deliver(const char *bytes, int frames);

    QAudioFormat m_format;
    int m_tapFrames;
    Handler m_handler;
    QFile *m_file = nullptr;
    QByteArray m_pending;
    QElapsedTimer m_clock;
    qint64 m_framesSeen = 0;
};

} // namespace velmora

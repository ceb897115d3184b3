/*
 * Builds the 44-byte header for a WAV recording and reads such recordings back as float samples.
 * The reader walks the file chunk by chunk, takes the format from "fmt " and converts the first
 * "data" chunk that follows it, so chunks of other kinds may lie between them.
 */
#include "Velmora/Speech/WavFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <cstring>

namespace velmora {

QByteArray wavHeader(const WavFormat &format, quint32 dataBytes)
{
    QByteArray header(wavHeaderSize, '\0');
    char *h = header.data();
    const int bytesPerFrame = format.bytesPerSample * format.channelCount;
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own 8-byte preamble: 44 − 8 = 36 header bytes plus the samples.
    // For 32000 bytes of audio it is 32036. The addition is 32-bit, so dataBytes must stay at
    // least 36 below the quint32 limit.
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    // Format tag 3 is IEEE float and 1 is integer PCM. readWavFile() tells the two apart by the
    // same tag.
    qToLittleEndian<quint16>(format.isFloat ? 3 : 1, h + 20);
    qToLittleEndian<quint16>(quint16(format.channelCount), h + 22);
    qToLittleEndian<quint32>(quint32(format.sampleRate), h + 24);
    // Bytes per second: 16000 Hz mono Int16 gives 16000 × 2 = 32000.
    qToLittleEndian<quint32>(quint32(format.sampleRate * bytesPerFrame), h + 28);
    qToLittleEndian<quint16>(quint16(bytesPerFrame), h + 32);
    qToLittleEndian<quint16>(quint16(format.bytesPerSample * 8), h + 34);
    memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    return header;
}

std::optional<WavAudio> readWavFile(const QString &path, QString *error)
{
    // Gives all failures one exit; error may be null.
    auto fail = [&](const QString &why) -> std::optional<WavAudio> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || memcmp(bytes.constData(), "RIFF", 4) != 0 || memcmp(bytes.constData() + 8, "WAVE", 4) != 0)
        return fail(QCoreApplication::translate("WavFile", "The file is not a WAV recording."));
    WavAudio audio;
    bool haveFormat = false;
    int formatTag = 0;
    // The first chunk starts after "RIFF", the size and "WAVE". The RIFF size itself is not
    // consulted; the real file length bounds the walk.
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const char *chunk = bytes.constData() + at;
        const quint32 size = qFromLittleEndian<quint32>(chunk + 4);
        const qsizetype body = at + 8;
        // Cut to what the file really holds, so a chunk that claims more than is there is read
        // only up to the end of the file.
        const qsizetype available = std::min<qsizetype>(qsizetype(size), bytes.size() - body);
        if (memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            formatTag = qFromLittleEndian<quint16>(chunk + 8);
            audio.format.channelCount = qFromLittleEndian<quint16>(chunk + 10);
            audio.format.sampleRate = int(qFromLittleEndian<quint32>(chunk + 12));
            audio.format.bytesPerSample = qFromLittleEndian<quint16>(chunk + 22) / 8;
            audio.format.isFloat = formatTag == 3;
            haveFormat = true;
        } else if (memcmp(chunk, "data", 4) == 0 && haveFormat) {
            // The converter below handles just these two layouts; anything else must be refused
            // before the division by bytesPerSample.
            const bool int16 = formatTag == 1 && audio.format.bytesPerSample == 2;
            const bool float32 = formatTag == 3 && audio.format.bytesPerSample == 4;
            if ((!int16 && !float32) || audio.format.channelCount < 1 || audio.format.sampleRate <= 0)
                return fail(QCoreApplication::translate("WavFile", "The recording's sample format is not supported."));
            // Counts samples over all channels, not frames, and drops a trailing partial sample:
            // 32001 bytes of Int16 give 16000. A recording with an empty data chunk succeeds with
            // no samples.
            const qsizetype count = available / audio.format.bytesPerSample;
            audio.samples.resize(std::size_t(count));
            const char *data = bytes.constData() + body;
            for (qsizetype i = 0; i < count; ++i) {
                if (int16) {
                    // Dividing by 32768 maps −32768 to exactly −1 and 32767 to just under 1.
                    audio.samples[std::size_t(i)] = float(qFromLittleEndian<qint16>(data + 2 * i)) / 32768.0f;
                } else {
                    float value;
                    const quint32 raw = qFromLittleEndian<quint32>(data + 4 * i);
                    memcpy(&value, &raw, 4);
                    audio.samples[std::size_t(i)] = value;
                }
            }
            return audio;
        }
        // RIFF chunks are padded to an even length, and the size field leaves the pad byte out: a
        // chunk of size 5 moves on by 8 + 5 + 1 = 14 bytes.
        at = body + qsizetype(size) + (size & 1);
    }
    return fail(QCoreApplication::translate("WavFile", "The file is not a WAV recording."));
}

} // namespace velmora

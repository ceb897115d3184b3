/*
 * Turns live audio or a finished file into a stream of recognized text by way of a transcription
 * client. Live audio runs through record(), which writes a WAV file, reports it, checks that it
 * can be read and then uploads it; a given file skips to the check. Both paths end in
 * transcribeRecording(), which maps the client's events to chunks. The work runs in coroutines
 * that are started but not awaited, so callers get their stream at once and failures reach them
 * through it.
 */
#include "Velmora/Speech/LLMStreamingSpeechRecognizer.h"

#include "Threading/Cancellation.h"
#include "Velmora/Speech/SpeechRecorder.h"
#include "Velmora/Speech/WavFile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>

namespace velmora {

namespace {

void modelLog(const QString &line)
{
    qInfo().noquote() << QStringLiteral("LLMStreamingSpeechRecognizer: ") + line;
}

// Used for failures to write the recording and for a recording without audio as well as for files
// that cannot be read.
class RecordingReadError : public Error {
public:
    using Error::Error;
};

// Off the main thread: whether the file can be read, and why not. (Returns
// its failure rather than throwing it: the caller awaits it inside a try block.)
QCoro::Task<QString> checkReadable(QString path)
{
    // Named: GCC 12 destroys the temporaries of a co_await expression twice.
    QFuture<QString> opening = QtConcurrent::run([path] {
        // An empty string means the file opened; QFile closes it again when it leaves this scope.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
    });
    co_return co_await opening;
}

// The recording goes out as it is read from its file, so a long one is never
// held in memory.
QCoro::Task<> transcribeRecording(std::shared_ptr<TranscriptionClient> client, QString model, QString path,
                                  std::stop_token stop, ChannelProducer<SpeechRecognizerChunk> out)
{
    // Errors end the stream through the producer and are not rethrown, so a caller can go on with
    // its own cleanup after awaiting this coroutine.
    auto fail = [&](std::exception_ptr error) {
        modelLog(QStringLiteral("Transcription error - ") + errorMessage(error));
        out.fail(error);
    };
    EventChannel<TranscriptionChunk> chunks;
    try {
        chunks = co_await client->transcribe(TranscriptionRequest::fromFile(model, path), stop);
    } catch (...) {
        fail(std::current_exception());
        co_return;
    }
    // Deltas carry only new text while chunks carry all of it: "nice" and then " to" go out as
    // "nice" and "nice to".
    QString accumulated;
    for (;;) {
        std::optional<TranscriptionChunk> chunk;
        try {
            chunk = co_await chunks.next(stop);
        } catch (...) {
            fail(std::current_exception());
            co_return;
        }
        if (!chunk)
            break;
        if (const auto *delta = chunk->asDelta()) {
            accumulated += delta->text;
            out.yield(SpeechRecognizerChunk{accumulated, false});
        } else if (const auto *done = chunk->asDone()) {
            // The complete text from the service replaces the accumulated deltas, and events after
            // it are not read.
            out.yield(SpeechRecognizerChunk{done->text, true});
            out.finish();
            co_return;
        }
    }
    out.finish();
}

QCoro::Task<> record(std::shared_ptr<TranscriptionClient> client, QString model, AudioBufferStream audio, QString path,
                     std::shared_ptr<FileSavedCallback> callback, std::stop_token stop,
                     ChannelProducer<SpeechRecognizerChunk> out)
{
    std::unique_ptr<QFile> file;
    qint64 written = 0;
    // Does nothing until the first audio has created the file.
    auto discard = [&] {
        if (file) {
            file->close();
            file->remove(); // nobody will transcribe it
        }
    };
    auto fail = [&](std::exception_ptr error) {
        modelLog(QStringLiteral("Error - ") + errorMessage(error));
        out.fail(error);
        discard();
    };
    // An abandoned recording is neither uploaded nor kept for a retry.
    auto abandon = [&] {
        modelLog(QStringLiteral("Recording abandoned; nothing is sent"));
        discard();
        out.fail(Cancelled());
    };
    for (;;) {
        std::optional<CapturedAudioBuffer> element;
        try {
            element = co_await audio.next(stop);
        } catch (const Cancelled &) {
            abandon();
            co_return;
        } catch (...) {
            fail(std::current_exception());
            co_return;
        }
        if (!element)
            break;
        const AudioPCMBuffer *buffer = element->buffer.get();
        const std::int16_t *data = buffer ? buffer->int16ChannelData() : nullptr;
        // Empty buffers are skipped before the file is made, so audio without a single frame
        // leaves no file behind.
        if (!data || buffer->frameLength() == 0)
            continue;
        // NewOnly refuses to overwrite an existing file. The header goes out with a data size of 0
        // to hold its place, as the length is not known yet.
        if (!file) {
            file = std::make_unique<QFile>(path);
            if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)
                || file->write(wavHeader(WavFormat{int(buffer->format().sampleRate), 1, 2, false}, 0)) != wavHeaderSize) {
                // The text is copied first because reset() destroys the QFile it comes from.
                const QString why = file->errorString();
                file.reset();
                fail(std::make_exception_ptr(RecordingReadError(why)));
                co_return;
            }
        }
        // Keeps one channel: with a stride of 2 the samples at 0, 2, 4 are taken. Each is 2 bytes,
        // so 1600 frames become 3200 bytes.
        QByteArray pcm(qsizetype(buffer->frameLength()) * 2, Qt::Uninitialized);
        auto *samples = reinterpret_cast<std::int16_t *>(pcm.data());
        for (int i = 0; i < buffer->frameLength(); ++i)
            samples[i] = data[std::size_t(i) * std::size_t(buffer->stride())];
        if (file->write(pcm) != pcm.size()) {
            fail(std::make_exception_ptr(RecordingReadError(file->errorString())));
            co_return;
        }
        written += pcm.size();
    }
    // The audio can also end without an exception after a stop was requested; without this check
    // such a recording would be reported and uploaded.
    if (stop.stop_requested()) {
        abandon();
        co_return;
    }
    if (!file) {
        // Nothing was recorded: no file to report or to upload.
        fail(std::make_exception_ptr(RecordingReadError(QStringLiteral("Nothing was recorded."))));
        co_return;
    }
    // The placeholder header is overwritten now that the byte count is known: 16000 mono frames
    // give 32000.
    if (file->seek(0))
        file->write(wavHeader(WavFormat{16000, 1, 2, false}, quint32(written)));
    file->close();
    // Looked up only now, so a callback set during the recording still counts. The answer is kept
    // because the callback can be replaced during the waits below, and the file's ownership must
    // not change with it.
    const bool handedOver = *callback != nullptr;
    if (handedOver)
        (*callback)(path);
    const QString unreadable = co_await checkReadable(path);
    if (!unreadable.isEmpty()) {
        fail(std::make_exception_ptr(RecordingReadError(unreadable)));
        co_return;
    }
    if (stop.stop_requested()) {
        // Stopped while the file was looked at: the recording was handed over, its owner decides.
        if (!handedOver)
            QFile::remove(path);
        out.fail(Cancelled());
        co_return;
    }
    // Returns normally after a failed upload too, so the file is removed below in either case when
    // nobody took it.
    co_await transcribeRecording(client, model, path, stop, out);
    if (!handedOver)
        QFile::remove(path);
}

} // namespace

LLMStreamingSpeechRecognizer::LLMStreamingSpeechRecognizer(std::shared_ptr<TranscriptionClient> client, QString model,
                                                           QString recordingsFolder)
    : m_client(std::move(client))
    , m_model(std::move(model))
    , m_recordingsFolder(std::move(recordingsFolder))
    , m_fileSavedCallback(std::make_shared<FileSavedCallback>())
{
}

// Changes the function inside the shared object, so a recording already running sees the new
// callback.
void LLMStreamingSpeechRecognizer::setFileSavedCallback(FileSavedCallback callback)
{
    *m_fileSavedCallback = std::move(callback);
}

// record() gets its own copies and shared pointers, so it can outlive this recognizer. The random
// name gives each recording a separate file.
QCoro::Task<SpeechChunkStream> LLMStreamingSpeechRecognizer::streaming(AudioBufferStream audio, std::stop_token stop)
{
    auto [stream, producer] = SpeechChunkStream::create();
    const QString folder = m_recordingsFolder.isEmpty() ? recordingsFolder() : m_recordingsFolder;
    const QString path = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".wav");
    record(m_client, m_model, std::move(audio), path, m_fileSavedCallback, stop, producer);
    co_return std::move(stream);
}

QCoro::Task<SpeechChunkStream> LLMStreamingSpeechRecognizer::transcribe(QString file, std::stop_token stop)
{
    auto [stream, producer] = SpeechChunkStream::create();
    // Everything is passed as a parameter and nothing captured: parameters live in the coroutine's
    // frame, whereas captures would live in this local lambda, which is gone once the function
    // returns.
    auto run = [](std::shared_ptr<TranscriptionClient> client, QString model, QString file, std::stop_token stop,
                  ChannelProducer<SpeechRecognizerChunk> out) -> QCoro::Task<> {
        const QString unreadable = co_await checkReadable(file);
        if (!unreadable.isEmpty()) {
            modelLog(QStringLiteral("Transcription error - ") + unreadable);
            out.fail(RecordingReadError(unreadable));
            co_return;
        }
        co_await transcribeRecording(client, model, file, stop, out);
    };
    run(m_client, m_model, file, stop, producer);
    co_return std::move(stream);
}

} // namespace velmora

/*
 * Records microphone input into a WAV file and delivers that file, or an error, through the
 * handlers given at the start. Starting writes a header with a zero data length, hands the open
 * file to the input and starts a one-second timer. Stopping, by call or by the timer, halts the
 * input, rewrites the header with the real length and then keeps or deletes the file. An input in
 * m_input is what marks a recording as running.
 */
#include "Velmora/Speech/AudioRecorder.h"

#include "Velmora/Speech/VoiceModule.h"
#include "Velmora/Speech/WavFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace velmora {

namespace {

WavFormat wavFormat(const QAudioFormat &format)
{
    return WavFormat{format.sampleRate(), format.channelCount(), format.bytesPerSample(),
                     format.sampleFormat() == QAudioFormat::Float};
}

} // namespace

struct AudioRecorder::Subscription : RecordingSubscription {
    // Cancelling only sets this flag. The microphone runs on until stopRecording, which then
    // deletes the file and calls neither handler.
    bool cancelled = false;
    void cancel() override { cancelled = true; }
};

AudioRecorder::AudioRecorder(MakeInput makeInput, QObject *parent)
    : QObject(parent), m_makeInput(std::move(makeInput)), m_timer(new QTimer(this))
{
    if (!m_makeInput)
        m_makeInput = [] { return voice::defaultMicrophone(); };
    m_timer->setInterval(1000);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        ++m_seconds;
        // The comparison is strict, so with a maximum of 5 the fifth tick lets the recording run
        // and the sixth stops it.
        if (m_maxDuration && m_seconds > *m_maxDuration)
            stopRecording();
    });
}

AudioRecorder::~AudioRecorder()
{
    // The input writes into m_file, so it has to stop before the file is closed and removed. An
    // unfinished recording is dropped without calling its handlers.
    if (m_input)
        m_input->stop();
    if (m_file) {
        m_file->close();
        m_file->remove();
    }
}

AudioRecorder &AudioRecorder::shared()
{
    static AudioRecorder *instance = new AudioRecorder(MakeInput{}, qApp);
    return *instance;
}

std::shared_ptr<RecordingSubscription> AudioRecorder::startRecording(std::optional<int> maxDuration, FileHandler onFile,
                                                                     CompletionHandler onCompletion)
{
    auto subscription = std::make_shared<Subscription>();
    // Refused before any member changes, so the running recording keeps its handlers and limit. As
    // in the other failures here, onCompletion runs before the caller has the returned
    // subscription.
    if (m_input) {
        onCompletion(RecordingError::alreadyRecording());
        return subscription;
    }
    // Named by the second it starts; a second recording in the same second
    // gets a suffix instead of overwriting the first.
    const QString stem = recordingsFolder() + QLatin1Char('/') + QString::number(QDateTime::currentSecsSinceEpoch());
    auto file = std::make_unique<QFile>(stem + QStringLiteral(".wav"));
    for (int n = 2; file->exists(); ++n)
        file->setFileName(stem + QStringLiteral("-%1.wav").arg(n));
    auto input = m_makeInput();
    const QAudioFormat format = input->format();
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly) || file->write(wavHeader(wavFormat(format), 0)) != wavHeaderSize) {
        // The message is taken first because remove() can reset the file's error.
        const QString cause = file->errorString();
        file->remove();
        onCompletion(RecordingError::recordingFailed(cause));
        return subscription;
    }
    QString cause;
    if (!input->start(file.get(), &cause)) {
        file->close();
        file->remove();
        onCompletion(RecordingError::recordingFailed(cause));
        return subscription;
    }
    // Members are set only once the input has started, so a failed start leaves the recorder idle.
    m_input = std::move(input);
    m_file = std::move(file);
    m_format = format;
    m_subscription = subscription;
    m_onFile = std::move(onFile);
    m_onCompletion = std::move(onCompletion);
    m_maxDuration = maxDuration;
    m_timer->start();
    return subscription;
}

void AudioRecorder::stopRecording()
{
    m_seconds = 0;
    m_timer->stop();
    // The handlers and, below, the input and file move into locals before any handler is called,
    // so a handler can start a new recording at once.
    const auto subscription = std::exchange(m_subscription, nullptr);
    FileHandler onFile = std::exchange(m_onFile, nullptr);
    CompletionHandler onCompletion = std::exchange(m_onCompletion, nullptr);
    const bool listening = subscription && !subscription->cancelled;
    if (!m_input) {
        if (listening && onCompletion)
            onCompletion(RecordingError::recordingTooShort());
        return;
    }
    std::unique_ptr<MicrophoneInput> input = std::exchange(m_input, nullptr);
    std::unique_ptr<QFile> file = std::exchange(m_file, nullptr);
    input->stop();

    const qint64 dataBytes = qMax<qint64>(0, file->size() - wavHeaderSize);
    bool written = file->seek(0) && file->write(wavHeader(wavFormat(m_format), quint32(dataBytes))) == wavHeaderSize;
    // flush() stands first so that it runs even when the header write failed.
    written = file->flush() && written;
    file->close();
    const QString path = file->fileName();
    // More than one second of frames.
    const bool longEnough = m_format.isValid() && dataBytes / m_format.bytesPerFrame() > m_format.sampleRate();

    if (!listening || !longEnough || !written) {
        // Nobody will transcribe it: the user's voice does not stay behind.
        file->remove();
        if (!listening)
            return;
        if (!written)
            onCompletion(RecordingError::recordingFailed(file->errorString()));
        else
            onCompletion(RecordingError::recordingTooShort());
        return;
    }
    onFile(AudioFile{QFileInfo(path).fileName(), path});
    onCompletion(std::nullopt);
}

} // namespace velmora

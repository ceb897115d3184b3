/*
 * Runs a microphone capture in one of two ways: start() sends each tap through handleTap() and the
 * converter onto a stream, while recordToFile() gives the tap a WAV file and only measures
 * loudness. Both use the same input, tap and recording flag, so one capture holds them at a time.
 * The ways of ending a running capture meet in cleanup(), which releases the devices at once and
 * posts the idle status for a later turn of the event loop. recordToFile() waits for that status.
 */
#include "Velmora/Speech/ObservableAudioEngine.h"

#include "Velmora/Speech/AudioConverter.h"
#include "Velmora/Speech/CaptureTap.h"
#include "Velmora/Speech/SpeechRecorder.h"
#include "Velmora/Speech/VoiceModule.h"
#include "Velmora/Speech/WavFile.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QFile>
#include <QUuid>

#include <cstring>

namespace velmora {

AudioEngineError::AudioEngineError(Kind kind)
    : Error(kind == Kind::audioConverterCreationFailed ? QStringLiteral("audioConverterCreationFailed")
                                                       : QStringLiteral("audioSessionConfigurationFailed"))
    , m_kind(kind)
{
}

ObservableAudioEngine::ObservableAudioEngine(MakeInput makeInput, QObject *parent)
    : QObject(parent), m_makeInput(std::move(makeInput)), m_state(new AudioEngineState(this))
{
    if (!m_makeInput)
        m_makeInput = [] { return voice::captureMicrophone(); };
}

ObservableAudioEngine::~ObservableAudioEngine()
{
    // Without its handler, the stream's end can no longer post a cleanup for an engine that is
    // being destroyed.
    if (m_streamContinuation)
        m_streamContinuation->setOnTermination({});
    cleanup();
}

QCoro::Task<AudioBufferStream> ObservableAudioEngine::start()
{
    auto [stream, producer] = AudioBufferStream::create();
    m_streamContinuation = producer;
    m_input = m_makeInput();
    const QAudioFormat inputFormat = m_input->format();
    const PCMFormat format = CaptureTap::pcmFormat(inputFormat);
    qInfo().noquote() << QStringLiteral("ObservableAudioEngine: Input format - sampleRate: %1, channels: %2")
                             .arg(format.sampleRate, 0, 'f', 1)
                             .arg(format.channelCount);
    qInfo().noquote() << QStringLiteral("ObservableAudioEngine: Target format - sampleRate: %1, channels: %2")
                             .arg(targetSampleRate, 0, 'f', 1)
                             .arg(1);
    m_converter = AudioConverter::make(format, targetSampleRate);
    // The converter is made before the tap and before the microphone starts, so an unsupported
    // format only has the producer and the input to undo.
    if (!m_converter) {
        m_streamContinuation.reset();
        m_input.reset();
        throw AudioEngineError(AudioEngineError::Kind::audioConverterCreationFailed);
    }
    QPointer<ObservableAudioEngine> self(this);
    m_tap = std::make_unique<CaptureTap>(inputFormat, tapFrames, [self](const AudioPCMBuffer &captured, AudioTime time) {
        if (self)
            self->handleTap(captured, time);
    });
    QString reason;
    if (!m_input->start(m_tap.get(), &reason)) {
        // The reason goes to the stream and to the caller. The termination handler is installed
        // only after a successful start, so failing the stream here queues no cleanup.
        const AudioDeviceError error(reason);
        if (m_streamContinuation)
            m_streamContinuation->fail(error);
        m_streamContinuation.reset();
        throw error;
    }
    m_state->setStatus(AudioEngineState::Status::recording);
    m_isRecording = true;
    producer.setOnTermination([self](ChannelTermination) {
        // The stream ended or lost its reader: release the microphone, on
        // the engine's thread.
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->cleanup();
        }, Qt::QueuedConnection);
    });
    co_return std::move(stream);
}

// The level is recorded before the conversion, so the waveform keeps moving even when a buffer is
// then dropped.
void ObservableAudioEngine::handleTap(const AudioPCMBuffer &captured, AudioTime time)
{
    if (const std::optional<float> level = audioLevel(captured))
        m_state->appendPower(*level);
    if (!m_converter)
        return;
    // The capacity follows the rate ratio: a tap of 4,096 frames at 48,000 Hz lasts as long as
    // about 1,365 frames at 16,000 Hz (4096 / 3).
    const int capacity = AudioConverter::outputCapacity(captured.frameLength(), captured.format().sampleRate,
                                                        targetSampleRate);
    // Each tap gets a new buffer, because the stream's reader may still hold the earlier ones.
    auto output = std::make_shared<AudioPCMBuffer>(PCMFormat::recognizerFormat(), capacity);
    if (!m_converter->convert(captured, *output) || output->frameLength() == 0)
        return;
    if (m_streamContinuation)
        m_streamContinuation->yield(CapturedAudioBuffer{std::move(output), time});
}

// The input is stopped and destroyed before the tap, since it was started with a raw pointer to
// the tap as its sink. Members that are already empty are skipped, so a repeated call does no harm
// to them.
void ObservableAudioEngine::cleanup()
{
    if (m_input)
        m_input->stop();
    m_input.reset();
    m_tap.reset();
    m_streamContinuation.reset();
    m_converter.reset();
    m_isRecording = false;
    QPointer<ObservableAudioEngine> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self)
            self->m_state->setStatus(AudioEngineState::Status::idle);
    }, Qt::QueuedConnection);
}

QCoro::Task<> ObservableAudioEngine::stop()
{
    if (!m_isRecording)
        co_return;
    if (m_streamContinuation) {
        const ChannelProducer<CapturedAudioBuffer> producer = *m_streamContinuation;
        // With the handler left in place, finish() would queue a second cleanup(), which could
        // tear down a capture started in the meantime.
        producer.setOnTermination({});
        producer.finish();
    }
    cleanup();
}

QCoro::Task<QString> ObservableAudioEngine::recordToFile(std::stop_token stopToken)
{
    m_input = m_makeInput();
    const QAudioFormat inputFormat = m_input->format();
    const QString path = recordingsFolder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".wav");
    auto file = std::make_shared<QFile>(path);
    const WavFormat wav{inputFormat.sampleRate(), inputFormat.channelCount(), inputFormat.bytesPerSample(),
                        inputFormat.sampleFormat() == QAudioFormat::Float};
    // The header is written with a data size of 0 to reserve its place, and is rewritten once the
    // length is known. NewOnly makes the open fail rather than overwrite an existing file.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly) || file->write(wavHeader(wav, 0)) != wavHeaderSize) {
        m_input.reset();
        throw AudioDeviceError(file->errorString());
    }
    QPointer<ObservableAudioEngine> self(this);
    m_tap = std::make_unique<CaptureTap>(inputFormat, tapFrames, [self](const AudioPCMBuffer &captured, AudioTime) {
        if (self) {
            if (const std::optional<float> level = audioLevel(captured))
                self->m_state->appendPower(*level);
        }
    });
    // The tap gets a raw pointer; the shared pointer in this coroutine keeps the file alive until
    // cleanup() has destroyed the tap.
    m_tap->setFile(file.get());
    QString reason;
    if (!m_input->start(m_tap.get(), &reason)) {
        file->close();
        file->remove();
        cleanup();
        throw AudioDeviceError(reason);
    }
    m_state->setStatus(AudioEngineState::Status::recording);
    m_isRecording = true;

    // Waits for stop() (which ends this channel through cleanup) or the token.
    auto [done, doneProducer] = EventChannel<bool>::create();
    m_streamContinuation.reset();
    auto finished = std::make_shared<ChannelProducer<bool>>(doneProducer);
    // cleanup() posts the idle status, so the wait below ends one event loop turn after stop(),
    // when the tap is already gone.
    connect(m_state, &AudioEngineState::statusChanged, this, [finished, self] {
        if (self && self->m_state->status() == AudioEngineState::Status::idle)
            finished->finish();
    });
    // A triggered token is a normal end of the recording: the exception is swallowed and the path
    // is still returned.
    try {
        co_await done.next(stopToken);
    } catch (const Cancelled &) {
    }
    // After stop() the flag is already false. After the token it is still true, and the microphone
    // must be released before the file is measured.
    if (self && self->m_isRecording)
        self->cleanup();
    const qint64 dataBytes = qMax<qint64>(0, file->size() - wavHeaderSize);
    if (file->seek(0))
        file->write(wavHeader(wav, quint32(dataBytes)));
    file->close();
    co_return path;
}

} // namespace velmora

/*
 * Passes microphone buffers unconverted to a stream and publishes their levels through a state
 * object that views observe. start() connects input, tap and stream, and end() takes them apart
 * whether stop(), the destructor or the stream's termination asked for it. The recording flag in
 * the state object guards both: it refuses a second start and turns a repeated end() into a no-op.
 */
#include "Velmora/Speech/RealtimeAudioRecorder.h"

#include "Velmora/Speech/AudioConverter.h"
#include "Velmora/Speech/AudioEngineState.h"
#include "Velmora/Speech/CaptureTap.h"
#include "Velmora/Speech/VoiceModule.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>

namespace velmora {

void RealtimeAudioPower::setVolumes(QList<float> volumes)
{
    if (volumes == m_volumes)
        return;
    m_volumes = std::move(volumes);
    Q_EMIT volumesChanged();
}

void RealtimeAudioPower::append(float level)
{
    m_volumes.append(level);
    // One level is added per call, so removing a single entry is enough to hold the limit.
    if (m_volumes.size() > AudioEngineState::historyLength)
        m_volumes.removeFirst();
    Q_EMIT volumesChanged();
}

QVariantList RealtimeAudioPower::levels() const
{
    QVariantList list;
    // Only this copy is clamped; volumes() still returns the raw values, negative infinity
    // included.
    for (float level : m_volumes)
        list.append(std::isfinite(level) ? level : AudioEngineState::silenceFloor);
    return list;
}

void RealtimeRecordingState::setRecording(bool recording)
{
    if (recording == m_isRecording)
        return;
    m_isRecording = recording;
    Q_EMIT isRecordingChanged();
}

// The state is not owned, and the destructor still uses it through end(), so it must outlive the
// recorder.
RealtimeAudioRecorder::RealtimeAudioRecorder(RealtimeRecordingState *state, MakeInput makeInput, QObject *parent)
    : QObject(parent), m_state(state), m_makeInput(std::move(makeInput))
{
    if (!m_makeInput)
        m_makeInput = [] { return voice::captureMicrophone(); };
}

RealtimeAudioRecorder::~RealtimeAudioRecorder()
{
    if (m_continuation)
        m_continuation->setOnTermination({});
    end();
}

QCoro::Task<AudioBufferStream> RealtimeAudioRecorder::start()
{
    if (m_state->isRecording())
        throw RecordingError::alreadyRecording();
    // Set before the microphone is opened, because the tap's callback discards buffers while the
    // flag is false.
    m_state->setRecording(true);
    m_state->power()->setVolumes({});
    m_input = m_makeInput();
    auto [stream, producer] = AudioBufferStream::create();
    m_continuation = producer;
    QPointer<RealtimeAudioRecorder> self(this);
    m_tap = std::make_unique<CaptureTap>(m_input->format(), 4096, [self](const AudioPCMBuffer &captured, AudioTime time) {
        if (!self || !self->m_state->isRecording())
            return;
        if (const std::optional<float> level = audioLevel(captured))
            self->m_state->power()->append(*level);
        if (self->m_continuation)
            self->m_continuation->yield(CapturedAudioBuffer{std::make_shared<AudioPCMBuffer>(captured), time});
    });
    // Installed before the input starts, so a failed start also reaches end(). The call is posted
    // to the application object's thread, and the guarded pointer covers a recorder deleted before
    // delivery.
    producer.setOnTermination([self](ChannelTermination) {
        QMetaObject::invokeMethod(qApp, [self] {
            if (self)
                self->end();
        }, Qt::QueuedConnection);
    });
    QString reason;
    // A microphone that cannot start does not make start() throw: the caller gets the stream, and
    // the reason arrives when it is read.
    if (!m_input->start(m_tap.get(), &reason))
        producer.fail(Error(reason)); // the termination handler stops the recorder
    co_return std::move(stream);
}

void RealtimeAudioRecorder::end()
{
    if (!m_state->isRecording())
        return;
    m_state->setRecording(false);
    if (m_input)
        m_input->stop();
    m_input.reset();
    m_tap.reset();
    // The member is emptied first and the handler removed before finish(); otherwise finishing
    // would queue another end(), which could stop a newer recording.
    if (auto continuation = std::exchange(m_continuation, std::nullopt)) {
        continuation->setOnTermination({});
        continuation->finish();
    }
}

QCoro::Task<> RealtimeAudioRecorder::stop()
{
    end();
    co_return;
}

} // namespace velmora

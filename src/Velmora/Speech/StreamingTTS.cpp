/*
 * Speaks a growing text one piece at a time. New text, a clip about to end and the end of a system
 * utterance all lead to trigger(), which limits the rate and starts preload(); that takes a piece
 * from the buffer and gives it to the configured engine. m_isPreloading and m_isSystemSpeaking
 * keep a second piece from starting meanwhile. m_generation changes on stop(), so a network result
 * requested earlier is recognized as stale and dropped.
 */
#include "Velmora/Speech/StreamingTTS.h"

#include "LLMClients/SpeechClient.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Speech/VoiceModule.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {

void ttsLog(const QString &line)
{
    qInfo().noquote() << QStringLiteral("[tts] ") + line;
}

// Reply text is the user's: only at debug level.
void ttsText(const QString &label, const QString &text)
{
    qDebug().noquote() << QStringLiteral("[tts] ") + label + QLatin1Char(' ') + text;
}

} // namespace

StreamingTTS::StreamingTTS(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_queuedPlayer(m_services.makePlayer)
    , m_throttle(new QTimer(this))
    , m_tailTimer(new QTimer(this))
{
    if (!m_services.speechClient)
        m_services.speechClient = []() -> std::shared_ptr<SpeechClient> {
            try {
                // A router that throws becomes a null client, which synthesizeWithSpeechClient()
                // logs and skips.
                return LLMRouter::load().speechClient();
            } catch (const std::exception &) {
                return nullptr;
            }
        };
    if (!m_services.azureClient)
        m_services.azureClient = [] { return AzureTTSClient::fromSettings(); };
    if (!m_services.systemVoice)
        m_services.systemVoice = [] { return voice::systemSpeechVoice(); };

    m_throttle->setSingleShot(true);
    m_throttle->setInterval(500);
    // Triggers that arrive during the interval collapse into one: after a delivery at 0 ms,
    // triggers at 100 and 300 ms give a single delivery at 500 ms.
    connect(m_throttle, &QTimer::timeout, this, [this] {
        if (std::exchange(m_triggerPending, false))
            deliverTrigger();
    });
    m_tailTimer->setSingleShot(true);
    m_tailTimer->setInterval(m_services.tailDelayMilliseconds);
    // Marking the text as ended lets preload() take the tail; update() clears the mark if the
    // reply goes on after all.
    connect(m_tailTimer, &QTimer::timeout, this, [this] {
        m_textEnded = true;
        trigger();
    });

    connect(&m_queuedPlayer, &QueuedAudioPlayer::willFinishCurrentItem, this, [this] {
        ttsLog(QStringLiteral("will finish"));
        trigger();
    });
    connect(&m_queuedPlayer, &QueuedAudioPlayer::didFinishPlay, this, [this] {
        ttsLog(QStringLiteral("did finish"));
        // The queue ran dry while the next piece is still being synthesized, so listeners are told
        // that reading is waiting again.
        if (m_isPreloading)
            sendEvent(Event::preloading);
        // With the buffer used up, the end is reported only if no piece is in flight; otherwise
        // that last piece has yet to play.
        if (!m_buffer.isAtEnd())
            trigger();
        else if (!m_isPreloading)
            completeEvents();
    });
}

StreamingTTS::~StreamingTTS()
{
    ++m_generation;
    if (m_synthesizer) {
        // The handler captures this, so it is removed first: a state change caused by stop() must
        // not reach an object being destroyed.
        m_synthesizer->setStateHandler({});
        m_synthesizer->stop();
    }
}

void StreamingTTS::configure(const QString &voice, const QString &model)
{
    // The voice can override the model: "system:Anna" with model "azure" still selects the system
    // engine. m_speechModel changes only in the last branch.
    if (model == QLatin1String("siri") || voice.isEmpty() || voice.startsWith(systemVoicePrefix()))
        m_engine = Engine{EngineKind::system, voice};
    else if (model == QLatin1String("azure"))
        m_engine = Engine{EngineKind::azure, voice};
    else {
        m_engine = Engine{EngineKind::speechClient, voice};
        m_speechModel = model.isEmpty() ? QStringLiteral("tts-1") : model;
    }
}

void StreamingTTS::update(const QString &text)
{
    m_buffer.setText(text);
    m_textEnded = false;
    m_tailTimer->stop();
    // While something is playing, the player's signals or the end of the system utterance call
    // trigger(), so the new text is picked up then.
    if (!m_queuedPlayer.isPlaying() && !m_isSystemSpeaking)
        trigger();
}

// Forgets the text and the read position only. Audio already queued and a piece in flight go on;
// stop() deals with those.
void StreamingTTS::reset()
{
    m_buffer.reset();
    m_textEnded = false;
    m_tailTimer->stop();
}

void StreamingTTS::endOfText()
{
    m_textEnded = true;
    m_tailTimer->stop();
    if (!m_queuedPlayer.isPlaying() && !m_isSystemSpeaking)
        trigger();
}

void StreamingTTS::stop()
{
    // m_isPreloading stays set until the outstanding request returns, so the next piece waits for
    // that even though its audio will be dropped.
    ++m_generation;
    m_queuedPlayer.stop();
    m_tailTimer->stop();
    if (m_synthesizer)
        m_synthesizer->stop();
    m_isSystemSpeaking = false;
}

void StreamingTTS::trigger()
{
    // At most one delivery per 0.5 s; the latest trigger of an interval wins.
    if (m_throttle->isActive()) {
        m_triggerPending = true;
        return;
    }
    m_throttle->start();
    deliverTrigger();
}

void StreamingTTS::deliverTrigger()
{
    preload();
}

QCoro::Task<> StreamingTTS::preload()
{
    if (m_isPreloading || m_isSystemSpeaking)
        co_return; // the piece waits for the voice or the synthesis under way
    m_isPreloading = true;
    ttsLog(QStringLiteral("should preload"));
    // The tail is taken only once the text has ended: "Hi. Bye" first gives "Hi.", and " Bye"
    // stays in the buffer until a boundary or the end arrives.
    std::optional<QString> piece = m_buffer.nextSentence();
    if (!piece && m_textEnded)
        piece = m_buffer.tail();
    if (!piece) {
        ttsLog(QStringLiteral("sentence none"));
        m_isPreloading = false;
        scheduleTail();
        // Needed when the last piece produced no audio, because no clip then ends to make
        // didFinishPlay report completion. The system engine does not complete here.
        if (m_buffer.isAtEnd() && !m_queuedPlayer.isPlaying() && m_engine && m_engine->kind != EngineKind::system
            && m_textEnded)
            completeEvents();
        co_return;
    }
    ttsText(QStringLiteral("sentence:"), *piece);
    // Engine and generation are copied before the wait, since configure() or stop() may run during
    // it. Without a configured engine the system voice speaks.
    const Engine engine = m_engine.value_or(Engine{EngineKind::system, QString()});
    const quint64 generation = m_generation;
    QPointer<StreamingTTS> self(this);
    switch (engine.kind) {
    case EngineKind::speechClient: co_await synthesizeWithSpeechClient(*piece, engine.voice, generation); break;
    case EngineKind::azure: co_await synthesizeWithAzure(*piece, engine.voice, generation); break;
    case EngineKind::system: speakWithSystem(*piece, engine.voice); break;
    }
    // The object may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    m_isPreloading = false;
    // A piece that failed leaves nothing playing: go on with the next one.
    if (!m_queuedPlayer.isPlaying() && !m_isSystemSpeaking)
        trigger();
}

// A reply without any boundary qualifies too, as isAtEnd() is false until a piece has been taken.
// A running timer is left alone; update() stops it, so new text begins a new rest.
void StreamingTTS::scheduleTail()
{
    // Text after the last boundary is spoken once the reply has rested.
    if (!m_textEnded && !m_buffer.isAtEnd() && !m_buffer.cache().isEmpty() && !m_tailTimer->isActive())
        m_tailTimer->start();
}

QCoro::Task<> StreamingTTS::synthesizeWithSpeechClient(QString piece, QString voice, quint64 generation)
{
    const std::shared_ptr<SpeechClient> client = m_services.speechClient();
    if (!client) {
        ttsLog(QStringLiteral("no speech client available"));
        co_return;
    }
    // Sent only out of silence; a piece fetched while another plays causes no event.
    if (!m_queuedPlayer.isPlaying())
        sendEvent(Event::preloading);
    QPointer<StreamingTTS> self(this);
    QByteArray audio;
    try {
        audio = co_await client->speech(m_speechModel, voice, piece, std::nullopt);
    } catch (const std::exception &error) {
        // A failed request costs only this piece: preload() resumes and triggers the next one.
        ttsLog(QStringLiteral("error ") + errorMessage(error));
        co_return;
    }
    // For example, a request made at generation 4 returns after stop() raised it to 5, and its
    // audio is discarded. self is tested first because the generation is read through it.
    if (!self || generation != self->m_generation)
        co_return; // stopped meanwhile
    // Asked before enqueue(), so the event marks the change from silence to sound and not every
    // clip.
    if (!m_queuedPlayer.isPlaying())
        sendEvent(Event::playing);
    m_queuedPlayer.enqueue(std::move(audio));
}

// Follows the same steps as synthesizeWithSpeechClient(), including the check for a stale
// generation. A missing client or a failed request ends the piece without a log line.
QCoro::Task<> StreamingTTS::synthesizeWithAzure(QString piece, QString voice, quint64 generation)
{
    const std::optional<AzureTTSClient> client = m_services.azureClient();
    if (!client)
        co_return;
    ttsText(QStringLiteral("azure text:"), piece);
    if (!m_queuedPlayer.isPlaying())
        sendEvent(Event::preloading);
    QPointer<StreamingTTS> self(this);
    QByteArray audio;
    try {
        audio = co_await client->synthesize(piece, voice);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || generation != self->m_generation)
        co_return;
    if (!m_queuedPlayer.isPlaying())
        sendEvent(Event::playing);
    m_queuedPlayer.enqueue(std::move(audio));
}

// Returns without waiting for the speech to end; the state handler reports that. If no voice can
// be made, m_isSystemSpeaking stays false and preload() moves on.
void StreamingTTS::speakWithSystem(const QString &piece, const QString &voice)
{
    if (m_isSystemSpeaking)
        return;
    if (!m_synthesizer) {
        m_synthesizer = m_services.systemVoice();
        if (!m_synthesizer) {
            ttsLog(QStringLiteral("no system voice available"));
            return;
        }
        m_synthesizer->setStateHandler([this](SystemSpeechVoice::State state) {
            // The flag filters out state changes that come when no piece is being spoken. An error
            // counts as an end, so one bad utterance does not halt the reading.
            if (m_isSystemSpeaking
                && (state == SystemSpeechVoice::State::ready || state == SystemSpeechVoice::State::error))
                systemSpeechDidFinish();
        });
    }
    // Set before say(), so that a state change reported during the call is not ignored.
    m_isSystemSpeaking = true;
    const QString name = voice.startsWith(systemVoicePrefix()) ? voice.mid(systemVoicePrefix().size()) : voice;
    m_synthesizer->say(piece, name, QString(), 0.5);
}

void StreamingTTS::systemSpeechDidFinish()
{
    m_isSystemSpeaking = false;
    ttsLog(QStringLiteral("system speech finished"));
    trigger();
}

void StreamingTTS::sendEvent(Event value)
{
    if (!m_eventsCompleted)
        Q_EMIT event(value);
}

// The flag is set before the signal, so a slot that calls back in cannot cause a second one.
// Nothing clears it, so one object reports one end.
void StreamingTTS::completeEvents()
{
    if (m_eventsCompleted)
        return;
    m_eventsCompleted = true;
    Q_EMIT eventsFinished();
}

} // namespace velmora

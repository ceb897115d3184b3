#pragma once

// Reads a reply aloud while it streams in. The caller hands it the whole text
// so far again and again (update); StreamingTextBuffer cuts it into pieces at
// punctuation and line breaks, and one piece at a time is spoken by the engine
// configure() chose: a provider's speech endpoint, the Azure speech service
// or the system voices. Network audio plays through the queued player; the
// next piece is requested while the current one plays (when 3 s or less of it
// remain), at most one in flight, triggers throttled to one per 0.5 s.
//
// A reply's tail without a boundary character is spoken once the text has
// rested for a moment with nothing left to play (or at endOfText()), and then
// the events complete. A piece that arrives while the system voice speaks
// waits its turn; stop() also drops the piece being synthesized. Main thread.

#include "Velmora/ConversationState/StreamingSpeech.h"
#include "Velmora/Speech/AzureTTSClient.h"
#include "Velmora/Speech/QueuedAudioPlayer.h"
#include "Velmora/Speech/StreamingTextBuffer.h"
#include "Velmora/Speech/SystemSpeechVoice.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace velmora {

class SpeechClient;

struct StreamingTTSServices {
    std::function<std::shared_ptr<SpeechClient>()> speechClient;
    std::function<std::optional<AzureTTSClient>()> azureClient;
    std::function<std::unique_ptr<SystemSpeechVoice>()> systemVoice;
    QueuedAudioPlayer::MakePlayer makePlayer;
    // How long the text rests before its tail is spoken.
    int tailDelayMilliseconds = 1200;
};

class StreamingTTS : public QObject, public StreamingSpeech {
    Q_OBJECT
public:
    enum class EngineKind { speechClient, azure, system };
    struct Engine {
        EngineKind kind = EngineKind::system;
        QString voice;
        friend bool operator==(const Engine &, const Engine &) = default;
    };
    enum class Event { preloading, playing, finished };
    Q_ENUM(Event)

    // What the engines are reached through; defaults: the router's speech
    // client, the Azure client from settings, the system voices and the
    // player through the voice module.
    using Services = StreamingTTSServices;

    // The prefix of a system voice's name in the voice settings.
    static QString systemVoicePrefix() { return QStringLiteral("system:"); }

    explicit StreamingTTS(Services services = {}, QObject *parent = nullptr);
    ~StreamingTTS() override;

    void configure(const QString &voice, const QString &model) override;
    void update(const QString &text);
    void reset();
    void stop() override;
    // The reply is complete: what is left is spoken without waiting.
    void endOfText();

    std::optional<Engine> engine() const { return m_engine; }
    const QString &speechModel() const { return m_speechModel; }
    const StreamingTextBuffer &buffer() const { return m_buffer; }
    bool isPreloading() const { return m_isPreloading; }
    bool isSystemSpeaking() const { return m_isSystemSpeaking; }
    bool eventsCompleted() const { return m_eventsCompleted; }
    QueuedAudioPlayer &queuedPlayer() { return m_queuedPlayer; }

    // The StreamingSpeech names.
    void clearBuffer() override { reset(); }
    void append(const QString &wholeText) override { update(wholeText); }

Q_SIGNALS:
    void event(velmora::StreamingTTS::Event event);
    // The end of reading: no more events come.
    void eventsFinished();

private:
    void trigger();
    void deliverTrigger();
    QCoro::Task<> preload();
    QCoro::Task<> synthesizeWithSpeechClient(QString piece, QString voice, quint64 generation);
    QCoro::Task<> synthesizeWithAzure(QString piece, QString voice, quint64 generation);
    void speakWithSystem(const QString &piece, const QString &voice);
    void systemSpeechDidFinish();
    void sendEvent(Event value);
    void completeEvents();
    void scheduleTail();

    Services m_services;
    StreamingTextBuffer m_buffer;
    QueuedAudioPlayer m_queuedPlayer;
    std::unique_ptr<SystemSpeechVoice> m_synthesizer;
    std::optional<Engine> m_engine;
    QString m_speechModel = QStringLiteral("tts-1");
    bool m_isPreloading = false;
    bool m_isSystemSpeaking = false;
    bool m_eventsCompleted = false;
    bool m_textEnded = false;
    QTimer *m_throttle;
    bool m_triggerPending = false;
    QTimer *m_tailTimer;
    quint64 m_generation = 0; // a stop() drops what was in flight before it
};

} // namespace velmora

#pragma once

// Plays audio held in memory one item after another (the MP3 pieces of a
// reply read aloud). willFinishCurrentItem is sent once per item when 3 s or
// less of it remain, so its owner can prepare the next piece in time;
// didFinishPlay when the queue has run dry. An item that cannot be decoded is
// skipped without a report. Progress is read every 0.5 s. Main thread.

#include "Velmora/Speech/AudioClipPlayer.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QTimer;

namespace velmora {

class QueuedAudioPlayer : public QObject {
    Q_OBJECT
public:
    using MakePlayer = std::function<std::unique_ptr<AudioClipPlayer>()>;

    // No makePlayer: Qt Multimedia through the voice module.
    explicit QueuedAudioPlayer(MakePlayer makePlayer = {}, QObject *parent = nullptr);
    ~QueuedAudioPlayer() override;

    void enqueue(QByteArray audio);
    // Stops the current item and empties the queue; sends no signal.
    void stop();
    bool isPlaying() const { return m_playing; }
    double duration() const { return m_duration; }
    double currentTime() const { return m_currentTime; }
    qsizetype queuedCount() const { return m_queue.size(); }

Q_SIGNALS:
    void willFinishCurrentItem();
    void didFinishPlay();

private:
    void playNext();
    void itemEnded();
    void updateProgress();
    void setPlaying(bool playing);

    MakePlayer m_makePlayer;
    std::unique_ptr<AudioClipPlayer> m_player;
    QList<QByteArray> m_queue;
    QTimer *m_progressTimer;
    bool m_playing = false;
    bool m_firedWillFinishedEvent = false;
    double m_duration = 0;
    double m_currentTime = 0;
    quint64 m_item = 0; // guards the finish of a clip that was stopped
};

} // namespace velmora

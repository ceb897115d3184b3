/*
 * Plays queued clips in order through one reused player. enqueue() starts playback when idle, and
 * each clip's finish callback posts itemEnded(), which takes the next clip or reports that the
 * queue is empty. A running item number ties callbacks to their clip, so those of a stopped clip
 * are ignored. A timer that runs only while a clip plays refreshes the position.
 */
#include "Velmora/Speech/QueuedAudioPlayer.h"

#include "Velmora/Speech/VoiceModule.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace velmora {

QueuedAudioPlayer::QueuedAudioPlayer(MakePlayer makePlayer, QObject *parent)
    : QObject(parent), m_makePlayer(std::move(makePlayer)), m_progressTimer(new QTimer(this))
{
    if (!m_makePlayer)
        m_makePlayer = [] { return voice::clipPlayer(); };
    m_progressTimer->setInterval(500);
    m_progressTimer->setTimerType(Qt::PreciseTimer);
    connect(m_progressTimer, &QTimer::timeout, this, &QueuedAudioPlayer::updateProgress);
}

QueuedAudioPlayer::~QueuedAudioPlayer()
{
    if (m_player)
        m_player->stop();
}

void QueuedAudioPlayer::enqueue(QByteArray audio)
{
    // Between a clip's callback and the posted itemEnded() the player still counts as playing, so
    // an item added then just joins the queue.
    m_queue.append(std::move(audio));
    if (!m_playing)
        playNext();
}

void QueuedAudioPlayer::playNext()
{
    if (m_queue.isEmpty()) {
        Q_EMIT didFinishPlay();
        return;
    }
    QByteArray item = m_queue.takeFirst();
    if (!m_player)
        m_player = m_makePlayer();
    // The player stays null, so the next enqueue() asks the factory again.
    if (!m_player) {
        // No audio output at all: every item is as good as undecodable.
        qWarning().noquote() << "QueuedAudioPlayer: no audio player is available";
        m_queue.clear();
        Q_EMIT didFinishPlay();
        return;
    }
    const quint64 item_ = ++m_item;
    QPointer<QueuedAudioPlayer> self(this);
    setPlaying(true);
    m_player->play(std::move(item), [self, item_](const QString &error) {
        if (!self || self->m_item != item_)
            return;
        if (!error.isEmpty())
            qDebug().noquote() << "QueuedAudioPlayer: skipped an item:" << error;
        // The platform calls back from inside its own signal: move on after it.
        QMetaObject::invokeMethod(self, [self, item_] {
            // Checked a second time because stop() may have run between posting and delivery.
            if (self && self->m_item == item_)
                self->itemEnded();
        }, Qt::QueuedConnection);
    });
}

void QueuedAudioPlayer::itemEnded()
{
    setPlaying(false);
    if (!m_queue.isEmpty())
        playNext();
    else
        Q_EMIT didFinishPlay();
}

void QueuedAudioPlayer::setPlaying(bool playing)
{
    m_playing = playing;
    // Cleared at each start and end, which allows one notice per clip.
    m_firedWillFinishedEvent = false;
    if (playing)
        m_progressTimer->start();
    else
        m_progressTimer->stop();
}

void QueuedAudioPlayer::updateProgress()
{
    if (!m_playing || !m_player) {
        m_duration = m_currentTime = 0;
        return;
    }
    m_currentTime = m_player->currentTime();
    m_duration = m_player->duration();
    // A 10 s clip fires at the first tick at or after 7.0 s, and a 2 s clip at the first tick that
    // knows its duration. A duration of 0 does not fire.
    if (m_duration > 0 && m_duration - m_currentTime <= 3.0 && !m_firedWillFinishedEvent) {
        m_firedWillFinishedEvent = true;
        Q_EMIT willFinishCurrentItem();
    }
}

void QueuedAudioPlayer::stop()
{
    // Raised before the player is stopped, so a callback made from inside its stop() already
    // carries an outdated number.
    ++m_item;
    if (m_player)
        m_player->stop();
    setPlaying(false);
    m_queue.clear();
}

} // namespace velmora

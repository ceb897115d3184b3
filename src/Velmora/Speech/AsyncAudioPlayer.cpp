/*
 * Turns a player's completion callback into something a coroutine can await, through an event
 * channel made for each item. All instances share one static Current, so playing or stopping
 * through one ends the item of another. A channel that finishes empty means a normal return; one
 * that carries a text becomes an exception.
 */
#include "Velmora/Speech/AsyncAudioPlayer.h"

#include "Threading/EventChannel.h"
#include "Velmora/Speech/VoiceModule.h"

#include <optional>

namespace velmora {

namespace {

// The process's one current item: its player and the wait of its caller.
struct Current {
    std::unique_ptr<AudioClipPlayer> player;
    std::optional<ChannelProducer<QString>> continuation;

    void finishPlayback(const QString &error = {})
    {
        // The producer is taken out first, so a repeated call does nothing.
        if (auto wait = std::exchange(continuation, std::nullopt)) {
            if (!error.isEmpty())
                wait->yield(error);
            wait->finish();
        }
    }
};

Current &current()
{
    static Current instance;
    return instance;
}

} // namespace

AsyncAudioPlayer::AsyncAudioPlayer(MakePlayer makePlayer) : m_makePlayer(std::move(makePlayer))
{
    if (!m_makePlayer)
        m_makePlayer = [] { return voice::clipPlayer(); };
}

QCoro::Task<> AsyncAudioPlayer::playAudio(QByteArray data)
{
    Current &now = current();
    // The item before ends, and so does its wait.
    if (now.player)
        now.player->stop();
    // A stopped player never runs its callback, so the wait is ended here, or the earlier caller
    // would hang.
    now.finishPlayback();
    now.player = m_makePlayer();
    if (!now.player)
        throw AudioPlaybackError(QStringLiteral("No audio player is available."));
    auto [done, producer] = EventChannel<QString>::create();
    now.continuation = producer;
    now.player->play(std::move(data), [](const QString &error) { current().finishPlayback(error); });
    const std::optional<QString> error = co_await done.next();
    if (error)
        throw AudioPlaybackError(*error);
}

void AsyncAudioPlayer::stop()
{
    Current &now = current();
    if (now.player)
        now.player->stop();
    now.player.reset();
    now.finishPlayback();
}

} // namespace velmora

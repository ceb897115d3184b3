#pragma once

// Plays one item of audio held in memory and lets a coroutine wait until it
// has finished. One item plays at a time in the whole process: a new one, or
// stop(), ends the one before it, and its waiter then returns. Main thread.

#include "Foundation/Error.h"
#include "Velmora/Speech/AudioClipPlayer.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace velmora {

class AudioPlaybackError : public Error {
public:
    using Error::Error;
};

class AsyncAudioPlayer {
public:
    using MakePlayer = std::function<std::unique_ptr<AudioClipPlayer>()>;

    // No makePlayer: Qt Multimedia through the voice module.
    explicit AsyncAudioPlayer(MakePlayer makePlayer = {});

    // Returns once the item has played to its end (or was stopped or
    // replaced); throws AudioPlaybackError when it cannot be decoded or played.
    QCoro::Task<> playAudio(QByteArray data);
    void stop();

private:
    MakePlayer m_makePlayer;
};

} // namespace velmora

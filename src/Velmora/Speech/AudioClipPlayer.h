#pragma once

// Plays one whole audio file held in memory (an MP3 from a speech service),
// through Qt Multimedia in the voice module. A plain interface, so the module
// and the application share no metaobject. Main thread.

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmora {

class AudioClipPlayer {
public:
    virtual ~AudioClipPlayer() = default;

    // Starts playing data. finished runs once when the clip has played to its
    // end, or with an error text when it cannot be decoded or played; never
    // after stop().
    virtual void play(QByteArray data, std::function<void(const QString &error)> finished) = 0;
    virtual void stop() = 0;
    // Seconds; 0 until known.
    virtual double currentTime() const = 0;
    virtual double duration() const = 0;
    virtual bool isPlaying() const = 0;
};

} // namespace velmora

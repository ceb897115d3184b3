#pragma once

// Where the recorder's PCM comes from: the default microphone in the
// application (src/VoiceDevices, loaded on first use), a scripted source in
// tests. Pushes the samples into the sink it is started with.

#include <QAudioFormat>
#include <QString>

class QIODevice;

namespace velmora {

class MicrophoneInput {
public:
    virtual ~MicrophoneInput() = default;
    virtual QAudioFormat format() const = 0;
    // Starts capturing into sink; false with the reason when it cannot.
    virtual bool start(QIODevice *sink, QString *error) = 0;
    virtual void stop() = 0;
};

} // namespace velmora

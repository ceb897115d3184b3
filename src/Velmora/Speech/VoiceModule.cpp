#include "Velmora/Speech/VoiceModule.h"

#include "Foundation/OnDemandModule.h"

#include <QCoreApplication>
#include <QDebug>

#include <mutex>

namespace velmora::voice {

namespace {

const char *const moduleFile = "velmora-voice.so";

struct Entry {
    // A null pointer means that its lookup failed or was never tried because an earlier one
    // failed.
    MicrophoneFunction microphone = nullptr;
    DefaultVoiceFunction defaultVoice = nullptr;
    CaptureMicrophoneFunction captureMicrophone = nullptr;
    SystemVoiceFunction systemVoice = nullptr;
    ClipPlayerFunction clipPlayer = nullptr;
    HasMicrophoneFunction hasMicrophone = nullptr;
    QString failure;
};

// Filled under call_once, so concurrent first callers wait for one complete table. The outcome is
// final for the process: a lookup that failed is not tried again.
const Entry &entry()
{
    static Entry loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        loaded.microphone = reinterpret_cast<MicrophoneFunction>(
            resolveModuleFunction(moduleFile, "velmora_voice_microphone", loaded.failure));
        // Each lookup runs only if the one before it succeeded. The chain thus ends at the first
        // missing function, and no later lookup can replace the reason in failure. Functions found
        // before that point stay usable: if only the last is missing, recording and playback still
        // work and just hasMicrophone() answers false.
        if (loaded.microphone)
            loaded.defaultVoice = reinterpret_cast<DefaultVoiceFunction>(
                resolveModuleFunction(moduleFile, "velmora_voice_default_voice", loaded.failure));
        if (loaded.defaultVoice)
            loaded.captureMicrophone = reinterpret_cast<CaptureMicrophoneFunction>(
                resolveModuleFunction(moduleFile, "velmora_voice_capture_microphone", loaded.failure));
        if (loaded.captureMicrophone)
            loaded.systemVoice = reinterpret_cast<SystemVoiceFunction>(
                resolveModuleFunction(moduleFile, "velmora_voice_system_voice", loaded.failure));
        if (loaded.systemVoice)
            loaded.clipPlayer = reinterpret_cast<ClipPlayerFunction>(
                resolveModuleFunction(moduleFile, "velmora_voice_clip_player", loaded.failure));
        if (loaded.clipPlayer)
            loaded.hasMicrophone = reinterpret_cast<HasMicrophoneFunction>(
                resolveModuleFunction(moduleFile, "velmora_voice_has_microphone", loaded.failure));
    });
    return loaded;
}

// Stands in for the microphone when the module is missing: recording fails
// with the reason instead of crashing.
class MissingMicrophone : public MicrophoneInput {
public:
    explicit MissingMicrophone(QString failure) : m_failure(std::move(failure)) {}
    // A default-constructed QAudioFormat is not a valid format, so it cannot be used to set up a
    // conversion.
    QAudioFormat format() const override { return {}; }
    // The reason is written without a null check, so error must point to a string.
    bool start(QIODevice *, QString *error) override
    {
        *error = QCoreApplication::translate("AudioRecorder", "The microphone could not be opened: %1").arg(m_failure);
        return false;
    }
    void stop() override {}

private:
    QString m_failure;
};

} // namespace

std::unique_ptr<MicrophoneInput> defaultMicrophone()
{
    const Entry &module = entry();
    if (!module.microphone)
        return std::make_unique<MissingMicrophone>(module.failure);
    return std::unique_ptr<MicrophoneInput>(module.microphone());
}

std::unique_ptr<MicrophoneInput> captureMicrophone()
{
    const Entry &module = entry();
    if (!module.captureMicrophone)
        return std::make_unique<MissingMicrophone>(module.failure);
    return std::unique_ptr<MicrophoneInput>(module.captureMicrophone());
}

std::unique_ptr<SystemSpeechVoice> systemSpeechVoice(QString *failure)
{
    const Entry &module = entry();
    // There are two ways to get null here: the module lacks the function, with the reason from the
    // table, or the function itself returns null, with the message about the missing synthesizer
    // below.
    if (!module.systemVoice) {
        if (failure)
            *failure = module.failure;
        return nullptr;
    }
    std::unique_ptr<SystemSpeechVoice> voice(module.systemVoice());
    if (!voice && failure)
        *failure = QCoreApplication::translate("SystemSpeechVoice", "The system has no speech synthesizer.");
    return voice;
}

std::unique_ptr<AudioClipPlayer> clipPlayer(QString *failure)
{
    const Entry &module = entry();
    if (!module.clipPlayer) {
        if (failure)
            *failure = module.failure;
        return nullptr;
    }
    return std::unique_ptr<AudioClipPlayer>(module.clipPlayer());
}

QString systemDefaultVoice()
{
    // The module fills the string through a reference. Without the function the string stays empty
    // and the reason goes to the log, as this call has no failure parameter.
    const Entry &module = entry();
    QString voice;
    if (module.defaultVoice)
        module.defaultVoice(voice);
    else
        qWarning().noquote() << "The system voice is unavailable:" << module.failure;
    return voice;
}

bool hasMicrophone()
{
    const Entry &module = entry();
    return module.hasMicrophone && module.hasMicrophone();
}

} // namespace velmora::voice

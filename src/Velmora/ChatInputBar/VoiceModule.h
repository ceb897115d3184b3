#pragma once

// The boundary between the input bar and the module that holds its use of the
// system's audio and speech (src/VoiceDevices). Qt Multimedia, with the sound
// server's client and its codecs, and Qt TextToSpeech come with the module,
// loaded the first time the user records or asks for the system voice instead
// of at every start.

#include "Velmora/ChatInputBar/MicrophoneInput.h"

#include <memory>

namespace velmora::voice {

// The module's entry points.
// velmora_voice_microphone: the system's default audio input, owned by the caller.
using MicrophoneFunction = MicrophoneInput *(*)();
// velmora_voice_default_voice: the system synthesizer's default voice for the
// user's language, "" when the system has none.
using DefaultVoiceFunction = void (*)(QString &voice);

// The default microphone; when the module cannot be loaded, an input whose
// start fails with the reason. Main thread.
std::unique_ptr<MicrophoneInput> defaultMicrophone();

// The system's default voice through the module; "" when it cannot be loaded.
QString systemDefaultVoice();

} // namespace velmora::voice

#pragma once

// The boundary between the input bar and the module that holds its use of the
// system's audio and speech (src/VoiceDevices). Qt Multimedia, with the sound
// server's client and its codecs, and Qt TextToSpeech come with the module,
// loaded the first time the user records or asks for the system voice instead
// of at every start.

#include "Velmora/Speech/AudioClipPlayer.h"
#include "Velmora/Speech/MicrophoneInput.h"
#include "Velmora/Speech/SystemSpeechVoice.h"

#include <memory>

namespace velmora::voice {

// The module's entry points.
// velmora_voice_microphone: the system's default audio input, owned by the caller.
using MicrophoneFunction = MicrophoneInput *(*)();
// velmora_voice_default_voice: the system synthesizer's default voice for the
// user's language, "" when the system has none.
using DefaultVoiceFunction = void (*)(QString &voice);
// velmora_voice_capture_microphone: the default audio input in float samples
// at the device's own rate and channels, for the capture engine.
using CaptureMicrophoneFunction = MicrophoneInput *(*)();
// velmora_voice_system_voice: the system synthesizer, owned by the caller.
using SystemVoiceFunction = SystemSpeechVoice *(*)();
// velmora_voice_clip_player: a player of audio held in memory, owned by the caller.
using ClipPlayerFunction = AudioClipPlayer *(*)();
// velmora_voice_has_microphone: whether the system has an audio input.
using HasMicrophoneFunction = bool (*)();

// The default microphone; when the module cannot be loaded, an input whose
// start fails with the reason. Main thread.
std::unique_ptr<MicrophoneInput> defaultMicrophone();

// The system's default voice through the module; "" when it cannot be loaded.
QString systemDefaultVoice();

// The microphone for the capture engine (float at the device's rate); when the
// module cannot be loaded, an input whose start fails with the reason.
std::unique_ptr<MicrophoneInput> captureMicrophone();

// The system synthesizer; null when the module cannot be loaded or the system
// has no speech engine (failure says why).
std::unique_ptr<SystemSpeechVoice> systemSpeechVoice(QString *failure = nullptr);

// A player of in-memory audio; null when the module cannot be loaded.
std::unique_ptr<AudioClipPlayer> clipPlayer(QString *failure = nullptr);

// Whether the system has an audio input to record from; false when the module
// cannot be loaded.
bool hasMicrophone();

} // namespace velmora::voice

#pragma once

// Hands the speech subsystem's engines to the features that speak: the system
// voice to the translation screen's speech buttons, the streaming reader to
// every conversation and quick-access card. Nothing is loaded here: each
// engine loads the voice module the first time it is made.

namespace velmora {

void installSpeechServices();

} // namespace velmora

#pragma once

// What whisper.cpp is asked to do for one request of the recognizer: always
// to transcribe in the spoken (or the given) language, never to translate
// into English; a partial pass looks only at the audio there is and stops
// early. Apart from the module so that tests can read the parameters a
// request becomes: a model of random weights cannot tell the two tasks apart.

#include "Velmora/Speech/WhisperModule.h"

#include <whisper.h>

#include <algorithm>

namespace velmora::whisper {

// params: whisper.cpp's defaults for greedy sampling. modelAudioContext: the
// model's own audio context (whisper_model_n_audio_ctx). The request must
// outlive the parameters (they point at its language).
inline void applyRequest(whisper_full_params &params, const WhisperModel::Request &request, int modelAudioContext)
{
    params.n_threads = std::max(1, request.threads);
    params.language = request.language.empty() ? "auto" : request.language.c_str();
    params.translate = false;
    params.print_progress = false;
    params.print_realtime = false;
    params.print_special = false;
    params.print_timestamps = false;
    params.no_context = true;
    if (request.partial) {
        // The encoder sees the audio there is (plus a margin), not 30 s.
        const int frames = request.count / 320 + 64; // 100 mel frames per second, halved by the encoder
        params.audio_ctx = std::min(modelAudioContext, std::max(64, frames));
        params.single_segment = true;
        params.no_timestamps = true;
        // Speech runs at about three tokens a second: a cap well above it
        // keeps a pass that loops on itself from holding up the next one.
        params.max_tokens = 16 + 6 * (request.count / 16000);
        params.temperature_inc = 0.0f; // no second try at higher temperatures
    }
}

} // namespace velmora::whisper

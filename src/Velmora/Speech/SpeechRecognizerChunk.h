#pragma once

// What every recognizer yields: the whole transcript of the current
// recognition so far (never a delta; each chunk supersedes the one before)
// and whether the recognizer has committed that text. A consumer that only
// wants the final text takes the last chunk before the end of the stream.

#include "Foundation/JsonFwd.h"

#include <QString>

namespace velmora {

struct SpeechRecognizerChunk {
    QString transcriptionText;
    bool isFinal = false;

    friend bool operator==(const SpeechRecognizerChunk &, const SpeechRecognizerChunk &) = default;
};

// {"transcriptionText": ..., "isFinal": ...} in that order. Decoding needs
// both keys with their types (else a json error is thrown); others are ignored.
void to_json(OrderedJson &json, const SpeechRecognizerChunk &chunk);
void from_json(const OrderedJson &json, SpeechRecognizerChunk &chunk);

} // namespace velmora

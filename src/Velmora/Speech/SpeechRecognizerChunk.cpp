/*
 * Maps a recognizer chunk to a two-key JSON object and back, with decoding strict about both keys.
 */
#include "Velmora/Speech/SpeechRecognizerChunk.h"

#include "Foundation/Json.h"

namespace velmora {

void to_json(OrderedJson &json, const SpeechRecognizerChunk &chunk)
{
    // Starting from a fresh object discards whatever the target held before.
    json = OrderedJson::object();
    json["transcriptionText"] = chunk.transcriptionText;
    json["isFinal"] = chunk.isFinal;
}

void from_json(const OrderedJson &json, SpeechRecognizerChunk &chunk)
{
    chunk.transcriptionText = json::required<QString>(json, "transcriptionText");
    chunk.isFinal = json::required<bool>(json, "isFinal");
}

} // namespace velmora

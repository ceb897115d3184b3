/*
 * Answers each request for live recognition at once, by calling the given handler with an empty
 * text before returning.
 */
#include "Velmora/ChatInputBar/UnavailableSpeech.h"

namespace velmora {

UnavailableRecognizer &UnavailableRecognizer::shared()
{
    static UnavailableRecognizer instance;
    return instance;
}

void UnavailableRecognizer::startRecording(TextHandler, TextHandler onFinal)
{
    onFinal(QString());
}

void UnavailableRecognizer::stopRecording(TextHandler completion)
{
    completion(QString());
}

} // namespace velmora

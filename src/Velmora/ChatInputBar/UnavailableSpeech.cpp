#include "Velmora/ChatInputBar/UnavailableSpeech.h"

#include <QCoreApplication>

namespace velmora {

UnavailableRecorder &UnavailableRecorder::shared()
{
    static UnavailableRecorder instance;
    return instance;
}

std::shared_ptr<RecordingSubscription> UnavailableRecorder::startRecording(std::optional<int>, FileHandler,
                                                                           CompletionHandler onCompletion)
{
    onCompletion(RecordingError::recordingFailed(
        QCoreApplication::translate("MicButton", "Voice recording is not available on this system.")));
    return nullptr;
}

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

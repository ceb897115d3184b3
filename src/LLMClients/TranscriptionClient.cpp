/*
 * Builds a transcription request whose audio is read from a file rather than from memory.
 */
#include "LLMClients/TranscriptionClient.h"

#include "OpenAISDK/InputStream.h"

#include <QFileInfo>

namespace velmora {

TranscriptionRequest TranscriptionRequest::fromFile(QString model, const QString &path, std::optional<QString> language)
{
    // QFileInfo drops the directories: "/tmp/a.wav" is uploaded as "a.wav". The audio bytes stay
    // empty.
    TranscriptionRequest request(std::move(model), QFileInfo(path).fileName(), {}, std::move(language));
    request.audioStream = DeviceInputStream::file(path);
    return request;
}

} // namespace velmora

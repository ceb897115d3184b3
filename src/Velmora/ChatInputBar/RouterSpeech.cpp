#include "Velmora/ChatInputBar/RouterSpeech.h"

#include "LLMClients/AppError.h"
#include "LLMClients/SpeechClient.h"
#include "LLMClients/TranscriptionClient.h"
#include "Threading/Cancellation.h"
#include "Velmora/Speech/VoiceModule.h"
#include "Velmora/Providers/LLMRouter.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace velmora {

namespace {

std::optional<LLMRouter> loadOrNothing(const std::function<LLMRouter()> &load)
{
    try {
        return load ? load() : LLMRouter::load();
    } catch (...) {
        return std::nullopt;
    }
}

// Why the file cannot be read ("" when it can).
QString unreadable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

} // namespace

RouterTranscriptionService::RouterTranscriptionService(std::function<LLMRouter()> loadRouter)
    : m_loadRouter(std::move(loadRouter))
{
}

RouterTranscriptionService &RouterTranscriptionService::shared()
{
    static RouterTranscriptionService instance;
    return instance;
}

QCoro::Task<QString> RouterTranscriptionService::transcribe(QString model, AudioFile file, QString language,
                                                            std::stop_token stop)
{
    std::shared_ptr<TranscriptionClient> client;
    if (auto router = loadOrNothing(m_loadRouter))
        client = router->transcriptionClient(model);
    if (!client)
        throw AppError::noServiceFound();

    // Looked at off the main thread; the recording then goes out as it is read
    // from its file, so a long one is never held in memory.
    const QString why = co_await QtConcurrent::run(unreadable, file.filePath);
    throwIfCancelled(stop);
    if (!why.isEmpty())
        throw RecordingError::recordingFailed(why);

    // An empty language is sent as it is: the user chose none.
    TranscriptionRequest request = TranscriptionRequest::fromFile(model, file.filePath, language);
    request.fileName = file.fileName;
    EventChannel<TranscriptionChunk> chunks = co_await client->transcribe(std::move(request), stop);
    throwIfCancelled(stop);
    // Only the first whole transcript counts; the pieces before it are not shown.
    while (const std::optional<TranscriptionChunk> chunk = co_await chunks.next(stop)) {
        if (const auto *done = chunk->asDone())
            co_return done->text;
    }
    co_return QString();
}

std::optional<QString> RouterTranscriptionService::providerName(const QString &model)
{
    const auto router = loadOrNothing(m_loadRouter);
    if (!router)
        return std::nullopt;
    const auto provider = router->provider(model);
    return provider ? provider->name() : QString();
}

QStringList providerVoices(const QUuid &provider, const std::function<LLMRouter()> &loadRouter)
{
    const auto router = loadOrNothing(loadRouter);
    if (!router)
        return {};
    for (const LLMProvider &candidate : router->providers(false)) {
        if (candidate.id != provider)
            continue;
        const auto client = std::dynamic_pointer_cast<SpeechClient>(candidate.settings.makeClient());
        return client ? client->voices() : QStringList();
    }
    return {};
}

QString systemDefaultVoice()
{
    return voice::systemDefaultVoice();
}

} // namespace velmora

// Live checks of provider settings, and the model lists of their servers.

#include "ElevenLabs/ElevenLabsHealthChecker.h"
#include "LLMClients/AppError.h"
#include "Threading/Cancellation.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/NoClient.h"
#include "LLMClients/VendorClients/OllamaClient.h"
#include "Velmora/Providers/LLMProviderSettings.h"

namespace velmora {

namespace {

AppError incorrectSetting(LLMVendor vendor)
{
    return AppError::apiError(QStringLiteral("Incorrect setting for ") + displayName(vendor));
}

AppError noRemoteModels(LLMVendor vendor)
{
    return AppError::apiError(displayName(vendor) + QStringLiteral(" doesn't support remote model fetching"));
}

// One short message through the client; its failure text becomes the error.
// A provider is never checked with an empty model id: there is nothing it
// could serve.
QCoro::Task<> testConnection(std::shared_ptr<LLMClient> client, QString model, std::stop_token stop)
{
    if (model.isEmpty())
        throw AppError::apiError(QStringLiteral("No available model"));
    // The client can fail in two ways: a result with success false is turned into an apiError
    // below, while an exception thrown by the call passes through unchanged. The client pointer is
    // a by-value parameter, so this coroutine keeps the client alive while it waits.
    const LLMClient::TestResult result = co_await client->test(std::move(model), stop);
    if (!result.success)
        throw AppError::apiError(result.message);
}

// Takes the settings by value, so the copy lives in the coroutine frame and survives the object
// that validate() was called on. One vendor is checked by a transcription session; the others send
// a short message to a model.
QCoro::Task<> validateAPIKeySettings(APIKeyProviderSettings s, std::stop_token stop)
{
    if (s.vendor == LLMVendor::elevenLabs) {
        if (s.key.isEmpty())
            throw AppError::apiError(QStringLiteral("ElevenLabs API key is required"));
        // A real transcription session with the key: the service's answer to a
        // short recording proves it.
        auto client = std::make_shared<ElevenLabsRealtimeClient>(
            ElevenLabsRealtimeClient::AuthenticationMethod::apiKey(s.key),
            ElevenLabsRealtimeConfiguration::recognizerDefault());
        QString text;
        try {
            text = co_await ElevenLabsHealthChecker(client).check();
        } catch (const Cancelled &) {
            throw;
        } catch (const std::exception &error) {
            throw AppError::apiError(errorMessage(error));
        }
        // A session that ends without error but yields only white space still counts as failed.
        if (text.trimmed().isEmpty())
            throw AppError::apiError(ElevenLabsHealthCheckError::noTranscriptionReceived().message());
        co_return;
    }
    // Turns away vendors that have no default model or do not use these settings, before a client
    // is built. A vendor without a default is refused here even if customModels is filled.
    if (!defaultModel(s.vendor) || !usesAPIKeySettings(s.vendor))
        throw incorrectSetting(s.vendor);
    const QString model = s.testModel();
    co_await testConnection(LLMProviderSettings(s.vendor, s).makeClient(), model, std::move(stop));
}

// Also works on its own copy of the settings. Ollama is asked which models it has; the two
// compatible vendors are tested with a configured or fixed model id; any other vendor is refused.
QCoro::Task<> validateCompatibleSettings(OpenAICompatibleSettings s, std::stop_token stop)
{
    switch (s.vendor) {
    case LLMVendor::ollama: {
        const std::shared_ptr<LLMClient> client = LLMProviderSettings::compatible(s.vendor, s).makeClient();
        // Listing installed models is called on the concrete class, hence the cast. The raw
        // pointer only borrows the object; the shared pointer above keeps it alive across the
        // wait.
        const auto *ollama = dynamic_cast<const OllamaClient *>(client.get());
        if (!ollama)
            throw AppError::apiError(QStringLiteral("Build client failed for ") + displayName(s.vendor));
        const OllamaClient::ModelResult installed = co_await ollama->fetchInstalledModels(stop);
        if (installed.models.isEmpty())
            throw AppError::apiError(QStringLiteral("No valid model for ") + displayName(s.vendor));
        // Uses the first model the server reported, so the test asks for something installed
        // there. customModels plays no part in this choice. The stop token was copied for the
        // first request and can be moved into this last one.
        co_await testConnection(client, installed.models.first().name, std::move(stop));
        co_return;
    }
    case LLMVendor::claudeCompatible:
    case LLMVendor::openaiCompatible: {
        const QString fallback = s.vendor == LLMVendor::claudeCompatible ? QStringLiteral("claude-sonnet-4-5")
                                                                        : QStringLiteral("gpt-4o-mini");
        // Only the first custom model is tried: with ["m1", "m2"] the check sends its message to
        // "m1" and says nothing about "m2".
        const QString model = s.customModels && !s.customModels->isEmpty() ? s.customModels->first() : fallback;
        co_await testConnection(LLMProviderSettings::compatible(s.vendor, s).makeClient(), model, std::move(stop));
        co_return;
    }
    default:
        throw incorrectSetting(s.vendor);
    }
}

// A client that would answer an empty list without asking anybody says so
// instead: an empty list would read as "the server has no models".
QCoro::Task<QStringList> askForModels(std::shared_ptr<LLMClient> client, LLMVendor vendor)
{
    if (dynamic_cast<const NoClient *>(client.get()))
        throw AppError::noServiceFound();
    if (!client->listsModels())
        throw noRemoteModels(vendor);
    co_return co_await client->fetchModels();
}

// The vendor is checked before a client is made, so an unsupported vendor costs no request.
// Settings come by value for the same reason as in the checks above.
QCoro::Task<QStringList> fetchAPIKeyRemoteModels(APIKeyProviderSettings s)
{
    if (!supportsRemoteModelFetching(s.vendor) || !usesAPIKeySettings(s.vendor))
        throw noRemoteModels(s.vendor);
    co_return co_await askForModels(LLMProviderSettings(s.vendor, s).makeClient(), s.vendor);
}

QCoro::Task<QStringList> fetchCompatibleRemoteModels(OpenAICompatibleSettings s)
{
    // Ollama is refused here too, although the check above can list its installed models.
    if (s.vendor != LLMVendor::claudeCompatible && s.vendor != LLMVendor::openaiCompatible)
        throw noRemoteModels(s.vendor);
    co_return co_await askForModels(LLMProviderSettings::compatible(s.vendor, s).makeClient(), s.vendor);
}

} // namespace

// The order is the first custom model, then the mapping, then the vendor's default. QMap::first()
// is the value of the smallest key, so {"b": "x", "a": "y"} gives "y". With no default the result
// is empty, which testConnection rejects.
QString APIKeyProviderSettings::testModel() const
{
    if (customModels && !customModels->isEmpty())
        return customModels->first();
    // These vendors serve exactly the models their mapping names; a fixed
    // default need not be among them.
    if ((vendor == LLMVendor::azure || vendor == LLMVendor::volcano) && modelMapping && !modelMapping->isEmpty())
        return modelMapping->first();
    return defaultModel(vendor).value_or(QString());
}

// Not a coroutine itself: *this is copied during the call, so the returned task no longer refers
// to this object.
QCoro::Task<> APIKeyProviderSettings::validate(std::stop_token stop) const
{
    return validateAPIKeySettings(*this, std::move(stop));
}

QCoro::Task<> OpenAICompatibleSettings::validate(std::stop_token stop) const
{
    return validateCompatibleSettings(*this, std::move(stop));
}

QCoro::Task<QStringList> APIKeyProviderSettings::fetchRemoteModels() const
{
    return fetchAPIKeyRemoteModels(*this);
}

// Copies the settings during the call, as validate() does, so the caller may drop this object
// while the request runs.
QCoro::Task<QStringList> OpenAICompatibleSettings::fetchRemoteModels() const
{
    return fetchCompatibleRemoteModels(*this);
}

} // namespace velmora

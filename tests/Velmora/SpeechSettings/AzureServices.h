/*
 * Fills the settings page's services with closures over a local server and two shared pointers.
 * Clients made here send their requests to that server, while voices and played audio go into the
 * pointers, where a test can read them after acting on the model.
 */
#pragma once

// The Azure speech page's services over a scripted HTTP server standing in for
// the service: its voice list and synthesis at the server's address, the
// stored voices and the played audio kept for the test.

#include "Velmora/SpeechSettings/AzureTTSSettingsScreenModel.h"

#include "support/ScriptedHttpServer.h"

#include <memory>

namespace velmora::test {

// saved and played are dereferenced when the closures run, so neither may be null. With withClient
// false, clientFor and availableClient give no client, but directClient still makes one from the
// region and token it is given.
inline AzureTTSSettingsScreenModel::Services azureServices(const ScriptedHttpServer &server,
                                                           std::shared_ptr<QList<AzureTTSClient::Voice>> saved,
                                                           std::shared_ptr<QByteArray> played, bool withClient = true)
{
    AzureTTSEndpoints endpoints;
    endpoints.directBase = server.url("").adjusted(QUrl::StripTrailingSlash);
    AzureTTSSettingsScreenModel::Services s;
    s.provider = AzureProvider::apiKey;
    s.clientFor = [endpoints, withClient](AzureProvider) -> std::optional<AzureTTSClient> {
        if (!withClient)
            return std::nullopt;
        return AzureTTSClient(QStringLiteral("eastus"), QStringLiteral("k"), false, endpoints);
    };
    // Captures a copy of s as it stands, so clientFor must be set before this line. Replacing
    // clientFor on the returned services later does not change availableClient.
    s.availableClient = [s] { return s.clientFor(AzureProvider::apiKey); };
    s.directClient = [endpoints](QString region, QString token) { return AzureTTSClient(region, token, false, endpoints); };
    s.storedRegion = [] { return QStringLiteral("eastus"); };
    s.storedToken = [] { return QStringLiteral("k"); };
    // Reports success but keeps nothing, so storedRegion and storedToken go on giving their fixed
    // values.
    s.store = [](const QString &, const QString &, QString *) { return true; };
    s.setValid = [](bool) {};
    s.storedVoices = [saved] { return *saved; };
    s.storeVoices = [saved](const QList<AzureTTSClient::Voice> &v) { *saved = v; };
    s.play = [played](QByteArray audio) { *played = audio; };
    return s;
}

inline const QByteArray voiceList = R"([{"LocalName":"Katja","ShortName":"de-DE-KatjaNeural","Gender":"Female","Locale":"de-DE"},
{"LocalName":"Jenny","ShortName":"en-US-JennyNeural","Gender":"Female","Locale":"en-US"},
{"LocalName":"Xiaoxiao","ShortName":"zh-CN-XiaoxiaoNeural","Gender":"Female","Locale":"zh-CN"},
{"LocalName":"Guy","ShortName":"en-US-GuyNeural","Gender":"Male","Locale":"en-US"}])";

} // namespace velmora::test

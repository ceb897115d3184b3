#pragma once

// Any server that speaks the OpenAI chat-completions protocol, at the address,
// with the key and under the header name the user chose.

#include "LLMClients/ChatCompletions/OpenAICompatibleFetch.h"
#include "LLMClients/MediaClients/OpenAICompatibleImageAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleSpeechAdapter.h"
#include "LLMClients/MediaClients/OpenAICompatibleTranscription.h"

#include <QStringList>

namespace velmora {

class OpenAICompatibleClient : public OpenAICompatibleFetch,
                               public OpenAICompatibleImageAdapter,
                               public OpenAICompatibleSpeechAdapter,
                               public OpenAICompatibleTranscription {
public:
    // An empty headerKey means "Authorization".
    OpenAICompatibleClient(QString baseURL, QString apiKey, QString headerKey = {}, QStringList models = {});

    QString name() const override { return QStringLiteral("OpenAI Compatible"); }
    // With no models listed, the ids that start with "gpt" or "o1"; else exactly the listed ones.
    bool supportsModel(const QString &model) const override;
    QString baseURL() const override { return m_baseURL; }
    // Nothing without a key; else the key under headerKey, after "Bearer "
    // only when that name is exactly "Authorization".
    HttpHeaders headers() const override;

    const QString &apiKey() const { return m_apiKey; }
    const QString &headerKey() const { return m_headerKey; }
    const QStringList &models() const { return m_models; }

private:
    QString m_baseURL;
    QString m_apiKey;
    QString m_headerKey;
    QStringList m_models;
};

} // namespace velmora

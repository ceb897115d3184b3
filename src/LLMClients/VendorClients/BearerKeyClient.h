#pragma once

// What most vendors share: a key sent as "Authorization: Bearer <key>" (also
// when empty), the model ids the user added, and a base URL used unchanged.
// A vendor derives from it with the engine it uses (OpenAICompatibleFetch when
// the vendor lists its models, OpenAICompatibleCompletion when it does not)
// and adds its name and model rule:
//
//     class DeepSeekClient : public BearerKeyClient<OpenAICompatibleCompletion> {
//     public:
//         static constexpr char16_t defaultBaseURL[] = u"https://api.deepseek.com";
//         explicit DeepSeekClient(QString apiKey, QString baseURL = QString::fromUtf16(defaultBaseURL))
//             : BearerKeyClient(std::move(apiKey), {}, std::move(baseURL)) {}
//         QString name() const override { return QStringLiteral("DeepSeek"); }
//         bool supportsModel(const QString &model) const override { return model.startsWith(u"deepseek"); }
//     };

#include "LLMClients/ChatCompletions/OpenAICompatibleFetch.h"

#include <QStringList>

#include <initializer_list>

namespace velmora {

template<class Engine>
class BearerKeyClient : public Engine {
public:
    BearerKeyClient(QString apiKey, QStringList customModels, QString baseURL)
        : m_apiKey(std::move(apiKey)), m_customModels(std::move(customModels)), m_baseURL(std::move(baseURL))
    {
    }

    QString baseURL() const override { return m_baseURL; }
    HttpHeaders headers() const override { return OpenAICompatibleProtocol::bearer(m_apiKey); }

    const QString &apiKey() const { return m_apiKey; }
    const QStringList &customModels() const { return m_customModels; }

protected:
    bool isCustomModel(const QString &model) const { return m_customModels.contains(model); }

private:
    QString m_apiKey;
    QStringList m_customModels;
    QString m_baseURL;
};

// Whether the id begins with one of the prefixes, compared exactly.
inline bool startsWithAny(const QString &model, std::initializer_list<const char16_t *> prefixes)
{
    for (const char16_t *prefix : prefixes) {
        if (model.startsWith(QStringView(prefix)))
            return true;
    }
    return false;
}

} // namespace velmora

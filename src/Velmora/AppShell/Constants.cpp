/*
 * Builds each fixed web address on first use and returns a reference to that one stored object, so
 * callers can keep the reference and pay no parsing cost on later calls.
 */
#include "Velmora/AppShell/Constants.h"

namespace velmora::AppConstant {

namespace {
const QString &websiteHost()
{
    // Has no trailing slash: the paths appended to it start with their own.
    static const QString host = QStringLiteral("https://velmora.app");
    return host;
}
} // namespace

const QUrl &websiteURL()
{
    static const QUrl url(websiteHost());
    return url;
}

const QUrl &openAIAPIKeysURL()
{
    static const QUrl url(QStringLiteral("https://platform.openai.com/account/api-keys"));
    return url;
}

const QUrl &teamDocumentationURL()
{
    static const QUrl url(websiteHost() + QStringLiteral("/docs/zh-CN/velmora-for-team"));
    return url;
}

const QUrl &documentationURLChinese()
{
    static const QUrl url(websiteHost() + QStringLiteral("/zh-Hans/doc/"));
    return url;
}

const QUrl &documentationURLEnglish()
{
    static const QUrl url(websiteHost() + QStringLiteral("/en/doc/"));
    return url;
}

} // namespace velmora::AppConstant

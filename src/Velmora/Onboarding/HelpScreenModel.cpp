#include "Velmora/Onboarding/HelpScreenModel.h"

#include "Velmora/AppShell/Constants.h"
#include "Velmora/AppShell/PlatformHelpers.h"

#include <QUrl>

namespace velmora {

const std::vector<HelpItem> &helpItems(const QStringList &preferredLanguages)
{
    static const std::vector<HelpItem> english{
        {QStringLiteral("URL Scheme"),
         QStringLiteral("Quick Chat:\n`velmora://conversations?message=Hello`\n\nConversation:\n"
                        "`velmora://conversations/CONVERSATION_TITLE?message=Hello`")},
    };
    if (!prefersChineseLanguage(preferredLanguages))
        return english;
    static const std::vector<HelpItem> chinese = [] {
        const QString keysPage = AppConstant::openAIAPIKeysURL().toString();
        return std::vector<HelpItem>{
            {QStringLiteral("URL Scheme"),
             QStringLiteral("随便聊聊：\n`velmora://conversations?message=Hello`\n\n其它对话：\n"
                            "`velmora://conversations/对话标题?message=Hello`")},
            {QStringLiteral("如何获得 API Key"),
             QStringLiteral("请在 OpenAI 官网申请并创建 API Key：\n[") + keysPage + QStringLiteral("](") + keysPage +
                 QStringLiteral(")")},
            {QStringLiteral("“上下文消息”是什么意思？"),
             QStringLiteral("如果您想让 ChatGPT 记住您说过的话，那么这个选项至关重要。\n\n"
                            "ChatGPT 能记住您说过的话的原理是：每次发送新消息时都要把之前的您发送话和 ChatGPT "
                            "的回复都一并发过去，这样 ChatGPT 就能根据以前的对话继续下去。\n\n"
                            "但发送过多的上下文消息会消耗更多的 Token，所以请根据您的对话目的设置该参数。")},
        };
    }();
    return chinese;
}

QString inlineMarkdownToHtml(const QString &markdown, const QString &monospaceFamily, const QString &linkColor)
{
    const QString linkStyle = linkColor.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" style=\"color: %1\"").arg(linkColor.toHtmlEscaped());
    QString html;
    const qsizetype n = markdown.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = markdown[i];
        if (c == u'`') {
            const qsizetype end = markdown.indexOf(u'`', i + 1);
            if (end > i) {
                html += QStringLiteral("<code style=\"font-family: '%1'\">").arg(monospaceFamily.toHtmlEscaped()) +
                        markdown.mid(i + 1, end - i - 1).toHtmlEscaped() + QStringLiteral("</code>");
                i = end + 1;
                continue;
            }
        } else if (markdown.mid(i, 2) == u"**") {
            const qsizetype end = markdown.indexOf(QStringLiteral("**"), i + 2);
            if (end > i + 2) {
                html += QStringLiteral("<b>") + markdown.mid(i + 2, end - i - 2).toHtmlEscaped() + QStringLiteral("</b>");
                i = end + 2;
                continue;
            }
        } else if (c == u'[') {
            const qsizetype close = markdown.indexOf(QStringLiteral("]("), i + 1);
            const qsizetype end = close > i ? markdown.indexOf(u')', close + 2) : -1;
            if (end > close) {
                const QString label = markdown.mid(i + 1, close - i - 1);
                const QUrl url(markdown.mid(close + 2, end - close - 2), QUrl::StrictMode);
                if (url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http")) {
                    html += QStringLiteral("<a href=\"") + url.toString(QUrl::FullyEncoded).toHtmlEscaped() +
                            QStringLiteral("\"") + linkStyle + QStringLiteral(">") + label.toHtmlEscaped() +
                            QStringLiteral("</a>");
                    i = end + 1;
                    continue;
                }
            }
        } else if (c == u'\n') {
            html += QStringLiteral("<br>");
            ++i;
            continue;
        }
        html += QString(c).toHtmlEscaped();
        ++i;
    }
    return html;
}

HelpScreenModel::HelpScreenModel(QObject *parent) : HelpScreenModel(velmora::preferredLanguages(), parent) {}

HelpScreenModel::HelpScreenModel(QStringList preferredLanguages, QObject *parent)
    : QObject(parent), m_languages(std::move(preferredLanguages))
{
}

void HelpScreenModel::setMonospaceFamily(const QString &family)
{
    if (m_monospace == family)
        return;
    m_monospace = family;
    Q_EMIT itemsChanged();
}

void HelpScreenModel::setLinkColor(const QString &color)
{
    if (m_linkColor == color)
        return;
    m_linkColor = color;
    Q_EMIT itemsChanged();
}

void HelpScreenModel::setPreferredLanguages(const QStringList &languages)
{
    if (m_languages == languages)
        return;
    m_languages = languages;
    Q_EMIT itemsChanged();
}

QVariantList HelpScreenModel::items() const
{
    QVariantList list;
    for (const HelpItem &item : helpItems(m_languages))
        list.append(QVariantMap{{QStringLiteral("title"), item.title},
                                {QStringLiteral("html"), inlineMarkdownToHtml(item.content, m_monospace, m_linkColor)}});
    return list;
}

} // namespace velmora

/*
 * Supplies the help page's entries and turns their inline Markdown into HTML for the view. A read
 * of items picks one of two lists by language, then converts each answer with the current font
 * family and link colour. The converted text is not stored: the setters change an input and emit
 * itemsChanged, upon which QML bindings read the list again.
 */
#include "Velmora/Onboarding/HelpScreenModel.h"

#include "Velmora/AppShell/Constants.h"
#include "Velmora/AppShell/PlatformHelpers.h"

#include <QCoreApplication>
#include <QUrl>

namespace velmora {

const std::vector<HelpItem> &helpItems(const QStringList &preferredLanguages)
{
    // Built on the first call and kept for the program's life, so returned references stay valid.
    // The texts hold the translation in force at that moment, so a translator has to be installed
    // before the first call.
    static const HelpItem urlScheme{
        QStringLiteral("URL Scheme"),
        QCoreApplication::translate("HelpScreen", "Quick Chat:\n`velmora://conversations?message=Hello`\n\nConversation:\n"
                                                  "`velmora://conversations/CONVERSATION_TITLE?message=Hello`")};
    static const std::vector<HelpItem> everyone{urlScheme};
    if (!prefersChineseLanguage(preferredLanguages))
        return everyone;
    // Built only once a Chinese reader asks. Both %1 marks take the same address, so the link
    // shows the very address it opens.
    static const std::vector<HelpItem> chineseReaders = [] {
        const QString keysPage = AppConstant::openAIAPIKeysURL().toString();
        return std::vector<HelpItem>{
            urlScheme,
            {QCoreApplication::translate("HelpScreen", "How to get an API key"),
             QCoreApplication::translate("HelpScreen", "Apply for an API key and create it on OpenAI's website:\n[%1](%1)")
                 .arg(keysPage)},
            {QCoreApplication::translate("HelpScreen", "What do “context messages” mean?"),
             QCoreApplication::translate(
                 "HelpScreen",
                 "This setting matters if you want the model to remember what you said.\n\n"
                 "The model remembers what you said because every new message is sent together with your earlier "
                 "messages and its replies, so that it can carry on from the conversation so far.\n\n"
                 "But sending more context messages uses more tokens: set it to suit what the conversation is for.")},
        };
    }();
    return chineseReaders;
}

// Scans left to right: a branch that finds a complete construct writes it, moves i past its end
// and continues; otherwise control falls to the bottom, which writes one character as text. The
// contents of a span are escaped but not scanned again, so marks do not nest.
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
            // Bold needs at least one character: for "****" at i = 0 the search from 2 finds 2,
            // which is not greater than 2, and the asterisks stay as text.
            if (end > i + 2) {
                html += QStringLiteral("<b>") + markdown.mid(i + 2, end - i - 2).toHtmlEscaped() + QStringLiteral("</b>");
                i = end + 2;
                continue;
            }
        } else if (c == u'[') {
            const qsizetype close = markdown.indexOf(QStringLiteral("]("), i + 1);
            // Without "](" both values are -1, and without ")" only end is, so end > close fails
            // in either case.
            const qsizetype end = close > i ? markdown.indexOf(u')', close + 2) : -1;
            if (end > close) {
                const QString label = markdown.mid(i + 1, close - i - 1);
                const QUrl url(markdown.mid(close + 2, end - close - 2), QUrl::StrictMode);
                // With another scheme, such as file, the bracket is written as text and scanning
                // goes on right behind it.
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

// The qualified name picks the namespace's function; unqualified, it would be the member of that
// name, which reads m_languages before it is constructed.
HelpScreenModel::HelpScreenModel(QObject *parent) : HelpScreenModel(velmora::preferredLanguages(), parent) {}

HelpScreenModel::HelpScreenModel(QStringList preferredLanguages, QObject *parent)
    : QObject(parent), m_languages(std::move(preferredLanguages))
{
}

void HelpScreenModel::setMonospaceFamily(const QString &family)
{
    // An unchanged value emits nothing, which spares the view a rebuild of the list.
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

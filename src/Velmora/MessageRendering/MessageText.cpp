/*
 * Turns plain strings into the attributed text that the message views draw, and hands copied text
 * and clicked links to the desktop, links only after a check of their scheme.
 */
#include "Velmora/MessageRendering/MessageText.h"

#include "Foundation/Logger.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace velmora {

MessageText::MessageText(QObject *parent) : QObject(parent) {}

QVariant MessageText::plain(const QString &text, double fontSize, bool secondary) const
{
    return QVariant::fromValue(StyledText::of(plainString(text, fontSize, secondary)));
}

AttributedString MessageText::plainString(const QString &text, double fontSize, bool secondary, double lineSpacing)
{
    TextAttributes a;
    a.font = TextFont{FontFamily::Body, fontSize, false, false};
    auto style = std::make_shared<ParagraphStyle>();
    style->lineSpacing = lineSpacing;
    a.paragraph = std::move(style);
    if (secondary)
        a.color = TextColor::Secondary;
    return AttributedString(text, a);
}

void MessageText::copy(const QString &text) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

bool MessageText::isOpenable(const QUrl &url)
{
    // A link with no scheme, such as "example.com/a", has an empty one here and is refused like
    // any other scheme outside the three.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

bool MessageText::openLink(const QString &link) const
{
    // Strict parsing leaves a malformed link invalid instead of repairing it, so isOpenable turns
    // it down.
    const QUrl url(link, QUrl::StrictMode);
    if (!isOpenable(url)) {
        static const Logger log(QStringLiteral("MessageText"));
        // Only the scheme goes into the log, not the link.
        VLOG_NOTICE(log, QStringLiteral("A link of scheme \"%1\" in a message was not opened").arg(url.scheme()));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace velmora

/*
 * Builds the terminal command and the name for a desktop shortcut from the title and prompt set on
 * it, and can put the command on the clipboard.
 */
#include "Velmora/Tour/ShortcutGuide.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velmora::tour {

ShortcutGuide::ShortcutGuide(QObject *parent) : QObject(parent) {}

void ShortcutGuide::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT changed();
}

void ShortcutGuide::setPrompt(const QString &prompt)
{
    if (m_prompt == prompt)
        return;
    m_prompt = prompt;
    Q_EMIT changed();
}

QString ShortcutGuide::shortcutName() const
{
    // A title of blanks alone counts as none; any other is returned untrimmed.
    return m_title.trimmed().isEmpty() ? tr("Ask Velmora") : m_title;
}

QString ShortcutGuide::quoted(const QString &text)
{
    QString out = text;
    // Each quote closes the quoted text, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    out.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString ShortcutGuide::command(const QString &prompt)
{
    QString line = QStringLiteral("x-terminal-emulator -e velmora chat");
    if (!prompt.isEmpty())
        line += QStringLiteral(" --prompt ") + quoted(prompt);
    return line;
}

void ShortcutGuide::copyCommand() const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(command());
}

} // namespace velmora::tour

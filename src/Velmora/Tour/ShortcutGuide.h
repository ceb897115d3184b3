#pragma once

// What the desktop-shortcut guide tells the user to set up: a custom keyboard
// shortcut of the desktop named `title` whose command opens a terminal running
// `velmora chat` with the shortcut's prompt. The prompt is quoted for the
// desktop's command parser (and for a shell), so whatever it says stays one
// argument.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora::tour {

class ShortcutGuide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY changed)
    // The title, or the default name when there is none.
    Q_PROPERTY(QString shortcutName READ shortcutName NOTIFY changed)
    Q_PROPERTY(QString command READ command NOTIFY changed)

public:
    explicit ShortcutGuide(QObject *parent = nullptr);

    const QString &title() const { return m_title; }
    void setTitle(const QString &title);
    const QString &prompt() const { return m_prompt; }
    void setPrompt(const QString &prompt);
    QString shortcutName() const;
    QString command() const { return command(m_prompt); }

    // "x-terminal-emulator -e velmora chat", with "--prompt" and the quoted
    // prompt when there is one.
    static QString command(const QString &prompt);
    // text in single quotes, a quote inside it written as '\''.
    static QString quoted(const QString &text);

    // Puts the command on the clipboard.
    Q_INVOKABLE void copyCommand() const;

Q_SIGNALS:
    void changed();

private:
    QString m_title;
    QString m_prompt;
};

} // namespace velmora::tour

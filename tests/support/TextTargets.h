#pragma once

// The two programs the desktop tests act on, a Qt one and a GTK 3 one, each
// with a one-line field ("line"), a password field ("password") and a
// multi-line editor ("multi"); each prints its fields' text on every change
// and takes commands on its standard input (tests/DesktopIntegration/targets).
// Header only: a test that includes it links DesktopIntegration.

#include "support/Await.h"

#include "DesktopIntegration/AccessibilityHelper.h"
#include "DesktopIntegration/AccessibleElementHelper.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace velmora::test {

// Switches the session's accessibility bus on; false when the session has none.
inline bool enableAccessibilityBus()
{
    return AccessibilityHelper::isTrusted() || AccessibilityHelper::requestPermission();
}

class TextTarget {
public:
    enum class Toolkit { Qt, Gtk };

    explicit TextTarget(Toolkit toolkit) : m_toolkit(toolkit)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
    }
    ~TextTarget()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("{\"cmd\":\"quit\"}\n");
            if (!m_process.waitForFinished(2000))
                m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    Toolkit toolkit() const { return m_toolkit; }
    // A quiet target reports no text (set before start()).
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // The Qt target with a menu bar (set before start()).
    void setMenuBar(bool menuBar) { m_menuBar = menuBar; }
    // The Qt target with its fields inside a panel (set before start()).
    void setPanel(bool panel) { m_panel = panel; }
    const char *name() const { return m_toolkit == Toolkit::Qt ? "Qt" : "GTK"; }

    // Starts the program and waits until it has shown its window.
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
        env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("atspi"));
        if (m_quiet)
            env.insert(QStringLiteral("TARGET_QUIET"), QStringLiteral("1"));
        if (m_menuBar)
            env.insert(QStringLiteral("TARGET_MENU_BAR"), QStringLiteral("1"));
        if (m_panel)
            env.insert(QStringLiteral("TARGET_PANEL"), QStringLiteral("1"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (m_toolkit == Toolkit::Qt)
            m_process.start(QStringLiteral(VELMORA_BINARY_DIR "/tests/DesktopIntegration/velmora-qt-text-target"), {});
        else
            m_process.start(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral(VELMORA_SOURCE_DIR "/tests/DesktopIntegration/targets/gtk_text_target.py")});
        return spinUntil([this] { return m_pid != 0; }, std::chrono::seconds(15));
    }

    qint64 pid() const { return m_pid; }

    // Gives the field the keyboard focus and waits until the accessibility bus
    // reports it as the focused element.
    bool focus(const QString &field)
    {
        if (!command({{"cmd", "focus"}, {"field", field}}))
            return false;
        // Without a window manager the toolkits' own requests for the input
        // focus can lose against an earlier one of another client: set it.
        if (m_window.isEmpty()) {
            QProcess search;
            search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--pid"), QString::number(m_pid)});
            search.waitForFinished(5000);
            m_window = QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).value(0);
        }
        if (!m_window.isEmpty()) {
            QProcess focus;
            focus.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
            focus.waitForFinished(5000);
        }
        return spinUntil(
            [&] {
                const std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement();
                return focused && focused->processId() == m_pid && isField(*focused, field);
            },
            std::chrono::seconds(10));
    }

    bool setText(const QString &field, const QString &text)
    {
        m_texts.remove(field);
        return command({{"cmd", "set"}, {"field", field}, {"text", text}})
               && (m_quiet || waitForText(field, [&](const QString &now) { return now == text; }));
    }
    bool setCaret(const QString &field, int position)
    {
        return command({{"cmd", "caret"}, {"field", field}, {"pos", position}});
    }
    bool select(const QString &field, int start, int end)
    {
        return command({{"cmd", "select"}, {"field", field}, {"start", start}, {"end", end}});
    }

    // The Qt target answers nothing (its main thread busy) for span.
    bool stall(std::chrono::milliseconds span) { return command({{"cmd", "stall"}, {"ms", int(span.count())}}); }
    // The field's last reported text.
    QString text(const QString &field) const { return m_texts.value(field); }
    int caret(const QString &field) const { return m_carets.value(field); }
    bool waitForText(const QString &field, const std::function<bool(const QString &)> &done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return spinUntil([&] { return done(m_texts.value(field)); }, timeout);
    }

    bool command(const QJsonObject &request)
    {
        const QString cmd = request.value(QStringLiteral("cmd")).toString();
        const int before = m_done.value(cmd);
        m_process.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        return spinUntil([&] { return m_done.value(cmd) > before; }, std::chrono::seconds(5));
    }

    static bool isField(const AccessibleElement &element, const QString &field)
    {
        if (field == QLatin1String("password"))
            return element.isPasswordField();
        return !element.isPasswordField()
               && element.hasState(AccessibleElement::StateMultiLine) == (field == QLatin1String("multi"));
    }

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        for (qsizetype end; (end = m_buffer.indexOf('\n')) >= 0;) {
            const QJsonObject event = QJsonDocument::fromJson(m_buffer.left(end)).object();
            m_buffer.remove(0, end + 1);
            const QString kind = event.value(QStringLiteral("event")).toString();
            if (kind == QLatin1String("ready"))
                m_pid = event.value(QStringLiteral("pid")).toInteger();
            else if (kind == QLatin1String("text")) {
                const QString field = event.value(QStringLiteral("field")).toString();
                m_texts[field] = event.value(QStringLiteral("text")).toString();
                m_carets[field] = event.value(QStringLiteral("caret")).toInt();
            } else if (kind == QLatin1String("done"))
                ++m_done[event.value(QStringLiteral("cmd")).toString()];
        }
    }

    Toolkit m_toolkit;
    QProcess m_process;
    QByteArray m_buffer;
    qint64 m_pid = 0;
    QString m_window;
    bool m_quiet = false;
    bool m_menuBar = false;
    bool m_panel = false;
    QHash<QString, QString> m_texts;
    QHash<QString, int> m_carets;
    QHash<QString, int> m_done;
};

} // namespace velmora::test

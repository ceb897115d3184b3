#pragma once

// Real applications from Debian that the desktop tests write into, each
// started once in a home of its own: document editors (LibreOffice Writer,
// Kate) with a document, and terminals (xterm, which is not on the
// accessibility bus, and xfce4-terminal, a VTE terminal that is) running a
// program that records every byte its terminal hands it
// (tests/DesktopIntegration/targets/terminal_recorder.py). A test gives the
// application's window the keyboard, puts a text into its field with the
// caret or a selection where it wants them (by keys, as a person would), and
// reads what the field holds as the application itself has it: the document
// over the bus, the bytes the terminal's program received.

#include "support/Await.h"
#include "support/TempDir.h"
#include "support/TextTargets.h"

#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/TextInsertion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace velmora::test {

// The accessibility bus's address on the X root window, where a desktop
// session's launcher puts it (and Qt 5 applications look for it); the one
// that starts on demand in a test's private session does not.
inline bool publishAccessibilityBusAddress()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return QProcess::execute(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-f"),
                                                       QStringLiteral("AT_SPI_BUS"), QStringLiteral("8s"),
                                                       QStringLiteral("-set"), QStringLiteral("AT_SPI_BUS"),
                                                       reply.arguments().constFirst().toString()})
           == 0;
}

// Keys pressed in turn ("ctrl+a", "Home", "shift+Right"), as xdotool names them.
inline void pressKeys(const QStringList &keys)
{
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    QProcess::execute(QStringLiteral("xdotool"), arguments + keys);
}

class RealApplication {
public:
    virtual ~RealApplication()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(-pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }

    virtual const char *name() const = 0;
    // A terminal takes no caret or selection of a test's choosing: text goes where its program reads.
    virtual bool isTerminal() const { return false; }
    // Starts the program and waits until its field has the keyboard focus.
    virtual bool start() = 0;
    // Puts text into the field, with the caret at place (or place selected);
    // a terminal starts over with nothing recorded.
    virtual bool prepare(const QString &text, TextRange place) = 0;
    // What the field holds, as the application has it.
    virtual QString contents() = 0;

    qint64 pid() const { return m_process.processId(); }
    // Whether a process is the application's: the program started may hand
    // over to another (LibreOffice's starter to its office), all in its group.
    bool owns(std::optional<qint64> process) const
    {
        return process && (*process == pid() || ::getpgid(pid_t(*process)) == pid_t(pid()));
    }

    // Gives the application's window the keyboard focus (there is no window manager).
    bool focusWindow()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral(".")});
        search.waitForFinished(5000);
        QStringList windows;
        for (const QString &window : QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            QProcess owner;
            owner.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window});
            owner.waitForFinished(5000);
            bool ok = false;
            const qint64 process = QString::fromUtf8(owner.readAllStandardOutput()).trimmed().toLongLong(&ok);
            if (ok && owns(process))
                windows << window;
        }
        if (windows.isEmpty())
            return false;
        QProcess focus;
        focus.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.last()});
        return focus.waitForFinished(5000) && focus.exitCode() == 0;
    }

    // Waits until the field holds text, and a moment later still does (it came once).
    bool holdsOnce(const QString &text, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        if (!spinUntil([&] { return contents() == text; }, timeout))
            return false;
        spinFor(std::chrono::milliseconds(500));
        return contents() == text;
    }

protected:
    bool launch(const QString &program, const QStringList &arguments, QProcessEnvironment extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
        env.insert(QStringLiteral("GTK_USE_PORTAL"), QStringLiteral("0"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(extra);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.start(program, arguments);
        return m_process.waitForStarted(10000) && spinUntil([&] { return focusWindow(); }, std::chrono::seconds(60));
    }

    // The element with the keyboard focus in this application, once the bus reports one.
    std::optional<AccessibleElement> focusedField()
    {
        const std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement();
        if (!focused || !owns(focused->processId()))
            return std::nullopt;
        return AccessibleElementHelper::findTextField(*focused).value_or(*focused);
    }

    // Types text into the focused window with synthesized keys, as a person would.
    static void type(const QString &text)
    {
        KeyPressTextInsertion keys(std::chrono::microseconds(2000), TerminalCheck::none);
        keys.insert(text);
        await(keys.finished());
    }

    TempDir home;
    QProcess m_process;
};

// A document editor whose field is the document's body.
class DocumentEditor : public RealApplication {
public:
    bool prepare(const QString &text, TextRange place) override
    {
        // A window that has just been given the keyboard may miss the first
        // keys on a loaded machine: again, then.
        bool typed = false;
        for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
            if (!focusWindow())
                return false;
            pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
            type(text);
            typed = spinUntil([&] { return contents() == text; }, std::chrono::seconds(10));
        }
        if (!typed) {
            std::fprintf(stderr, "%s holds \"%s\", not \"%s\"\n", name(), qPrintable(contents()), qPrintable(text));
            return false;
        }
        QStringList keys{QStringLiteral("ctrl+Home")};
        for (int i = 0; i < place.location; ++i)
            keys << QStringLiteral("Right");
        for (int i = 0; i < place.length; ++i)
            keys << QStringLiteral("shift+Right");
        pressKeys(keys);
        // The bus has seen the caret (or the selection) go there.
        const bool placed = spinUntil(
            [&] {
                const std::optional<AccessibleElement> field = focusedField();
                return field && field->selection() == std::optional<TextRange>(place);
            },
            std::chrono::seconds(20));
        if (!placed)
            std::fprintf(stderr, "%s: the caret did not get to %d (+%d)\n", name(), place.location, place.length);
        return placed;
    }
};

// LibreOffice Writer with a text document: a paragraph object per line, UTF-16 offsets.
class Writer final : public DocumentEditor {
public:
    const char *name() const override { return "LibreOfficeWriter"; }
    bool start() override
    {
        // A profile that shows no tip of the day at the first start.
        const QString profile = home.filePath(QStringLiteral("libreoffice"));
        QDir().mkpath(profile + QStringLiteral("/user"));
        QFile settings(profile + QStringLiteral("/user/registrymodifications.xcu"));
        if (!settings.open(QIODevice::WriteOnly))
            return false;
        settings.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="ooSetupInstCompleted" oor:op="fuse"><value>true</value></prop></item>
</oor:items>
)");
        settings.close();
        const QString document = home.filePath(QStringLiteral("notes.txt"));
        QFile file(document);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("Note:");
        file.close();
        QProcessEnvironment env;
        env.insert(QStringLiteral("SAL_USE_VCLPLUGIN"), QStringLiteral("gtk3"));
        return launch(QStringLiteral("/usr/bin/lowriter"),
                      {QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--nolockcheck"),
                       QStringLiteral("-env:UserInstallation=file://") + profile, document},
                      env)
               && spinUntil([&] { return contents() == QStringLiteral("Note:"); }, std::chrono::seconds(60));
    }
    // The document's paragraphs, a line each.
    QString contents() override
    {
        const std::optional<AccessibleElement> field = focusedField();
        const std::optional<AccessibleElement> document = field ? field->parent() : std::nullopt;
        if (!document)
            return QStringLiteral("(no document on the bus)");
        QStringList paragraphs;
        for (const AccessibleElement &paragraph : document->children())
            if (paragraph.offersText())
                paragraphs << paragraph.text().value_or(QString());
        return paragraphs.join(u'\n');
    }
};

// Kate, KDE's editor (Qt 5, KTextEditor): its view shares its text but takes no edits over the bus.
class Kate final : public DocumentEditor {
public:
    const char *name() const override { return "Kate"; }
    bool start() override
    {
        if (!publishAccessibilityBusAddress())
            return false;
        const QString document = home.filePath(QStringLiteral("notes.txt"));
        QFile file(document);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("Note:");
        file.close();
        return launch(QStringLiteral("/usr/bin/kate"), {QStringLiteral("-n"), document})
               && spinUntil([&] { return contents() == QStringLiteral("Note:"); }, std::chrono::seconds(60));
    }
    QString contents() override
    {
        const std::optional<AccessibleElement> field = focusedField();
        return field ? field->text().value_or(QString()) : QStringLiteral("(no field on the bus)");
    }
};

// A terminal running the recorder: what it holds is what its program received.
class Terminal final : public RealApplication {
public:
    enum class Kind { xterm, xfce4Terminal };
    explicit Terminal(Kind kind) : m_kind(kind) {}
    const char *name() const override { return m_kind == Kind::xterm ? "XTerm" : "Xfce4Terminal"; }
    bool isTerminal() const override { return true; }
    bool start() override
    {
        m_log = home.filePath(QStringLiteral("received"));
        const QStringList program{QStringLiteral("/usr/bin/python3"),
                                  QStringLiteral(VELMORA_SOURCE_DIR "/tests/DesktopIntegration/targets/terminal_recorder.py"),
                                  m_log};
        QProcessEnvironment env;
        env.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("atspi"));
        if (m_kind == Kind::xterm)
            return launch(QStringLiteral("/usr/bin/xterm"), QStringList{QStringLiteral("-u8"), QStringLiteral("-e")} + program, env);
        return launch(QStringLiteral("/usr/bin/xfce4-terminal"),
                      QStringList{QStringLiteral("--disable-server"), QStringLiteral("-x")} + program, env)
               // Its terminal is on the bus before a test writes there.
               && spinUntil([&] {
                      const std::optional<AccessibleElement> field = focusedField();
                      return field && field->isTerminal();
                  }, std::chrono::seconds(20));
    }
    bool prepare(const QString &text, TextRange) override
    {
        if (!focusWindow())
            return false;
        // Emptied, not removed: the program keeps it open.
        QFile log(m_log);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        log.close();
        if (!text.isEmpty())
            type(text);
        if (!spinUntil([&] { return contents() == text; }, std::chrono::seconds(10)))
            return false;
        // A terminal on the bus shows it there too (its screen follows a little later).
        if (m_kind == Kind::xterm)
            return true;
        return spinUntil(
            [&] {
                const std::optional<AccessibleElement> field = focusedField();
                const std::optional<QString> shown = field ? field->text() : std::nullopt;
                return shown && shown->contains(text);
            },
            std::chrono::seconds(10));
    }
    QString contents() override
    {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    Kind m_kind;
    QString m_log;
};

} // namespace velmora::test

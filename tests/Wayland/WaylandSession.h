#pragma once

// A Wayland desktop session of the test program's own, started before its
// QApplication: a private D-Bus session (services it may start: the
// accessibility bus and the portals' stores only), KDE's compositor
// (kwin_wayland --virtual; keys are pressed through its fake input:
// pressKeys()), the desktop portal, and the accessibility bus switched on.
// The program itself then runs as a Wayland client of it, as Velmora would
// in that desktop, with no X display.
//
//   kde:   the portal with xdg-desktop-portal-kde: global shortcuts through
//          KDE's global shortcut service.
//   gnome: the portal as GNOME 43 has it, with no global shortcuts
//          interface (no backend offers one). GNOME's own compositor run
//          headless (mutter --headless) gives a new client window no keyboard
//          focus without an activation token, so the fields could not be
//          focused there.
//
// The packaged kwin_wayland carries a file capability that a container
// refuses; a copy without it runs. The program runs in a systemd-named
// scope of the application's id, as a desktop launcher would start it, so the
// portal knows it by that id.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmora::test {

class WaylandSession {
public:
    enum class Desktop { kde, gnome };

    static WaylandSession &shared();

    // Starts everything and sets the program's environment; a failure is
    // printed and returned as false.
    bool start(Desktop desktop);
    void stop();

    Desktop desktop() const { return m_desktop; }
    QString runtimeDir() const { return m_runtime; }

    // Presses and releases keys through the compositor (kde only), in the
    // order given: "+29" presses the key of Linux input code 29 (left Ctrl),
    // "-29" releases it. Returns once the compositor took them.
    bool pressKeys(const QStringList &keys);
    // Taps a chord: the modifiers down, the key down and up, the modifiers up.
    bool tapChord(const QList<int> &modifiers, int key);
    // Types ASCII text on a US layout (letters, digits, space, '/', '?').
    bool typeText(const QString &text);
    // Answers the question the desktop portal (kde) asks the user once its
    // dialog is up, yes or no, by its keys.
    bool answerPortalQuestion(bool allow);
    // Whether the portal's dialog is up with a question not answered yet.
    bool portalIsAsking() const;

private:
    WaylandSession() = default;
    bool startProcess(const QString &name, const QString &program, const QStringList &arguments,
                      const QStringList &extraEnvironment = {});
    bool waitForBusName(const QString &name, int timeoutMs);
    bool enterApplicationScope();
    int questionsAsked() const;

    Desktop m_desktop = Desktop::kde;
    QString m_runtime;
    QString m_busAddress;
    std::unique_ptr<QProcess> m_keys;
    int m_questionsAnswered = 0;
};

} // namespace velmora::test

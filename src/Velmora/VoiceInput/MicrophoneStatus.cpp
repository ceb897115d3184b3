/*
 * Keeps two linked values for the views, status and granted, which refresh() brings into line.
 * While live, it takes both from a probe that all instances share; otherwise it derives granted
 * from the status that was set. Setters signal just on a real change, so bindings do not run in
 * circles.
 */
#include "Velmora/VoiceInput/MicrophoneStatus.h"

#include "Velmora/Speech/VoiceModule.h"
#include "Velmora/VoiceInput/DictationEnvironment.h"

#include <QGuiApplication>

namespace velmora {

namespace {

std::function<bool()> &probe()
{
    static std::function<bool()> check = [] { return voice::hasMicrophone(); };
    return check;
}

} // namespace

MicrophoneStatus::MicrophoneStatus(QObject *parent) : QObject(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refresh();
        });
    refresh();
}

// Instances that exist already use the new probe from their next refresh() on.
void MicrophoneStatus::setProbe(std::function<bool()> check)
{
    probe() = std::move(check);
}

void MicrophoneStatus::setGranted(bool granted)
{
    if (granted == m_granted)
        return;
    m_granted = granted;
    Q_EMIT changed();
}

void MicrophoneStatus::setStatus(Status status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT changed();
}

namespace {
constexpr const char *kStatusNames[] = {"notDetermined", "restricted", "denied", "authorized"};
}

QString MicrophoneStatus::statusName() const
{
    return QString::fromLatin1(kStatusNames[int(m_status)]);
}

// An unknown name matches no entry and leaves the status as it was.
void MicrophoneStatus::setStatusName(const QString &name)
{
    for (int i = 0; i < 4; ++i)
        if (name == QLatin1String(kStatusNames[i]))
            setStatus(Status(i));
}

void MicrophoneStatus::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    Q_EMIT changed();
}

void MicrophoneStatus::refresh()
{
    if (!m_live) {
        setGranted(m_status == Status::authorized);
        return;
    }
    // An empty probe counts as no microphone; calling it would throw.
    const bool present = probe() && probe()();
    // Status is set first, so a handler of its changed() can still see the old granted; a second
    // signal follows if that changes too.
    setStatus(present ? Status::authorized : Status::denied);
    setGranted(present);
}

void MicrophoneStatus::request()
{
    // Nothing to ask on the desktop: look again.
    refresh();
}

void MicrophoneStatus::openSettings()
{
    if (DictationEnvironment::permissionHelpOpener())
        DictationEnvironment::permissionHelpOpener()(VoiceInputError::Kind::noMicrophonePermission);
}

} // namespace velmora

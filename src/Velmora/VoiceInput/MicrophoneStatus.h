#pragma once

// Whether dictation can record, for the permission row of the voice-input
// page: the desktop asks no permission for the microphone, so "granted" is a
// microphone (an audio input) being there, and "denied" none being there. It
// checks when made and whenever the application becomes active again;
// openSettings() shows the help on giving the application a microphone.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmora {

class MicrophoneStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool granted READ granted WRITE setGranted NOTIFY changed)
    Q_PROPERTY(Status status READ status WRITE setStatus NOTIFY changed)
    // The status's name ("notDetermined", "restricted", "denied", "authorized"), for views.
    Q_PROPERTY(QString statusName READ statusName WRITE setStatusName NOTIFY changed)
    // Whether checks ask the system (off for previews that set the status themselves).
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY changed)

public:
    enum class Status { notDetermined, restricted, denied, authorized };
    Q_ENUM(Status)

    explicit MicrophoneStatus(QObject *parent = nullptr);

    bool granted() const { return m_granted; }
    void setGranted(bool granted);
    Status status() const { return m_status; }
    void setStatus(Status status);
    QString statusName() const;
    void setStatusName(const QString &name);
    bool live() const { return m_live; }
    void setLive(bool live);

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void request();
    Q_INVOKABLE void openSettings();

    // How the presence of a microphone is learnt; the system's when unset.
    static void setProbe(std::function<bool()> probe);

Q_SIGNALS:
    void changed();

private:
    bool m_granted = false;
    Status m_status = Status::notDetermined;
    bool m_live = true;
};

} // namespace velmora

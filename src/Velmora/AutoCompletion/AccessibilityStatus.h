#pragma once

// Whether this application may read and type into other applications (the
// accessibility bus is on), for the permission rows of settings pages. It
// checks when made and whenever the application becomes active again; request()
// asks for the permission (switches the bus on) and checks.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class AccessibilityStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool granted READ granted WRITE setGranted NOTIFY grantedChanged)
    // Whether checks ask the session (off for previews that set granted themselves).
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)

public:
    explicit AccessibilityStatus(QObject *parent = nullptr);

    bool granted() const { return m_granted; }
    void setGranted(bool granted);
    bool live() const { return m_live; }
    void setLive(bool live);

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void request();

Q_SIGNALS:
    void grantedChanged();
    void liveChanged();

private:
    bool m_granted = false;
    bool m_live = true;
};

} // namespace velmora

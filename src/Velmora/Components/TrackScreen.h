#pragma once

// Reports a screen view to the usage analytics each time the screen it is
// placed in comes into view: when it is first shown, and again after it was
// hidden (its window closed or hidden, a parent made invisible). It draws
// nothing and takes no room.
//
//     ConversationScreen { TrackScreen { name: screenModel.screenName } }
//
// The screen class is the name when none is given.

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmora {

class TrackScreen : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString screenClass READ screenClass WRITE setScreenClass NOTIFY screenClassChanged)
    // Whether the screen is in view now.
    Q_PROPERTY(bool inView READ inView NOTIFY inViewChanged)

public:
    explicit TrackScreen(QQuickItem *parent = nullptr);

    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const QString &screenClass() const { return m_screenClass; }
    void setScreenClass(const QString &screenClass);
    bool inView() const { return m_inView; }

    // Where views go: the application's analytics service unless replaced.
    using Recorder = std::function<void(const QString &name, const QString &screenClass)>;
    static void setRecorder(Recorder recorder);

Q_SIGNALS:
    void nameChanged();
    void screenClassChanged();
    void inViewChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void update();

    QString m_name;
    QString m_screenClass;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowVisible;
    bool m_inView = false;
    // This stay in view is reported.
    bool m_reportedInView = false;
};

} // namespace velmora

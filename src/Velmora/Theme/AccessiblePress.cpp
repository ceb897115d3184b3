#include "Velmora/Theme/AccessiblePress.h"

#include <QAccessible>
#include <QEvent>
#include <QPointer>
#include <QQuickItem>

namespace velmora {

namespace {

// Clicks its button when the button's Accessible attached object is asked to
// press it (Press, or Toggle, the first action of a check box or a switch).
//
// A control can hold more than one such object, and only the one the bridge
// asks counts: a switch made one early in its construction, when the
// factories first ran, and the one in use once it was complete. Every one is
// connected, those made later as well. Unanswered, Qt flipped a switch's
// checked state itself, without toggled() or clicked(), and whether or not
// the switch was enabled.
class PressForwarder : public QObject {
    Q_OBJECT
public:
    explicit PressForwarder(QQuickItem *button) : QObject(button), m_button(button)
    {
        connectAttached();
        button->installEventFilter(this);
    }

public Q_SLOTS:
    void press()
    {
        if (!m_button->isEnabled() || !m_button->isVisible())
            return;
        if (m_button->property("checkable").toBool()) {
            QMetaObject::invokeMethod(m_button, "toggle");
            QMetaObject::invokeMethod(m_button, "toggled");
        }
        QMetaObject::invokeMethod(m_button, "clicked");
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A child being added is not made yet: it is looked at once it is.
        if (event->type() == QEvent::ChildAdded && !m_lookQueued) {
            m_lookQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_lookQueued = false;
                    connectAttached();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    void connectAttached()
    {
        for (QObject *child : m_button->children()) {
            if (!child->inherits("QQuickAccessibleAttached") || m_connected.contains(child))
                continue;
            m_connected.append(child);
            connect(child, SIGNAL(pressAction()), this, SLOT(press()));
            connect(child, SIGNAL(toggleAction()), this, SLOT(press()));
        }
    }

    QQuickItem *m_button;
    QList<QPointer<QObject>> m_connected;
    bool m_lookQueued = false;
};

// The bridge asks the factories for an object's interface before it can send
// the object an action: the moment to connect the button's Accessible
// attached objects, which Qt Quick Controls made when accessibility came on.
// Nothing is made here: the interface stays Qt's own.
QAccessibleInterface *connectPress(const QString &, QObject *object)
{
    if (!object || !object->inherits("QQuickAbstractButton")
        || object->findChild<PressForwarder *>(QString(), Qt::FindDirectChildrenOnly))
        return nullptr;
    for (QObject *child : object->children()) {
        if (child->inherits("QQuickAccessibleAttached")) {
            new PressForwarder(static_cast<QQuickItem *>(object));
            break;
        }
    }
    return nullptr;
}

} // namespace

void installAccessiblePress()
{
    static const bool installed = [] {
        QAccessible::installFactory(connectPress);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace velmora

#include "AccessiblePress.moc"

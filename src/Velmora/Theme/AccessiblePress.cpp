#include "Velmora/Theme/AccessiblePress.h"

#include <QAccessible>
#include <QQuickItem>

namespace velmora {

namespace {

// Clicks its button when the button's Accessible attached object is asked to
// press it.
class PressForwarder : public QObject {
    Q_OBJECT
public:
    explicit PressForwarder(QQuickItem *button) : QObject(button), m_button(button) {}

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

private:
    QQuickItem *m_button;
};

// The bridge asks the factories for an object's interface before it can send
// the object an action: the moment to connect the button's Accessible
// attached object, which Qt Quick Controls made when accessibility came on.
// Nothing is made here: the interface stays Qt's own.
QAccessibleInterface *connectPress(const QString &, QObject *object)
{
    if (!object || !object->inherits("QQuickAbstractButton") || object->findChild<PressForwarder *>())
        return nullptr;
    for (QObject *child : object->children()) {
        if (child->inherits("QQuickAccessibleAttached")) {
            auto *forwarder = new PressForwarder(static_cast<QQuickItem *>(object));
            QObject::connect(child, SIGNAL(pressAction()), forwarder, SLOT(press()));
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

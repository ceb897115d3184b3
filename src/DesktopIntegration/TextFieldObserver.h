#pragma once

// Follows the text of one field of another application: the field's text
// changes and caret moves announced on the accessibility bus, and a read every
// half second for applications that announce nothing. textDidChange fires only
// when the text differs from the last one seen (a caret move alone says
// nothing). Creation reads the text without announcing it; stopObserving() (or
// the destructor) ends both sources.
//
//     auto observer = std::make_unique<TextFieldObserver>(*AccessibleElementHelper::focusedElement());

#include "DesktopIntegration/AccessibleElement.h"
#include "DesktopIntegration/TextFieldObserverProtocol.h"

#include <QDBusMessage>
#include <QTimer>

#include <optional>

namespace velmora {

class TextFieldObserver : public TextFieldObserverProtocol {
    Q_OBJECT
public:
    explicit TextFieldObserver(AccessibleElement element, QObject *parent = nullptr);
    ~TextFieldObserver() override;

    const AccessibleElement &element() const { return m_element; }
    bool isObserving() const { return m_timer.isActive(); }

    // The element's text now, or none (never the text of a password field).
    std::optional<QString> readValue() const;
    void refreshText();
    void handleNotification(const QString &name);
    void stopObserving();

    static constexpr int pollIntervalMs = 500;

private Q_SLOTS:
    void textChanged(const QDBusMessage &message);
    void caretMoved(const QDBusMessage &message);

private:
    AccessibleElement m_element;
    bool m_subscribed = false;
    QTimer m_timer;
};

} // namespace velmora

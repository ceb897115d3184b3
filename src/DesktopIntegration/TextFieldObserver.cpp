/*
 * Keeps inputText in step with a field by two routes, accessibility signals and a timer, which
 * both end in refreshText(). That method reads the field again and compares it with inputText, so
 * a change noticed by both routes is announced once. The constructor sets the starting text before
 * either route is active, and stopObserving() shuts both down.
 */
#include "DesktopIntegration/TextFieldObserver.h"

#include "DesktopIntegration/AccessibilityBus.h"
#include "DesktopIntegration/FocusTracker.h"
#include "Foundation/Logger.h"

#include <QDBusConnection>

namespace velmora {

namespace {

const QString kEventInterface = QStringLiteral("org.a11y.atspi.Event.Object");

Logger &observerLogger()
{
    static Logger log(QStringLiteral("DesktopIntegration"));
    return log;
}

} // namespace

TextFieldObserver::TextFieldObserver(AccessibleElement element, QObject *parent)
    : TextFieldObserverProtocol(parent), m_element(std::move(element))
{
    // A password field or unreadable text starts as an empty string. If the field later reads
    // "abc", that counts as a change and is announced.
    setInputText(readValue().value_or(QString()));
    if (!m_element.processId()) {
        VLOG_INFO(observerLogger(), QStringLiteral("Failed to get PID for element"));
    } else if (std::optional<QDBusConnection> bus = AccessibilityBus::shared().connection()) {
        const QString service = m_element.service();
        const QString path = m_element.path();
        m_subscribed =
            bus->connect(service, path, kEventInterface, QStringLiteral("TextChanged"), this,
                         SLOT(textChanged(QDBusMessage)))
            && bus->connect(service, path, kEventInterface, QStringLiteral("TextCaretMoved"), this,
                            SLOT(caretMoved(QDBusMessage)));
        // Applications may hold back kinds of events that no client has registered for, so
        // subscribing on the bus is not enough.
        if (m_subscribed)
            FocusTracker::registerEvents({QStringLiteral("object:text-changed"), QStringLiteral("object:text-caret-moved")});
        else
            VLOG_INFO(observerLogger(), QStringLiteral("Failed to create observer"));
    } else {
        VLOG_INFO(observerLogger(), QStringLiteral("Failed to create observer"));
    }
    // The timer runs even when the subscription failed or was never tried; polling is then the
    // only source.
    m_timer.setInterval(pollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TextFieldObserver::refreshText);
    m_timer.start();
}

TextFieldObserver::~TextFieldObserver()
{
    stopObserving();
}

std::optional<QString> TextFieldObserver::readValue() const
{
    // Checked on each read, before the text is requested, so a password never gets into inputText.
    if (m_element.isPasswordField())
        return std::nullopt;
    return m_element.text();
}

// An unreadable field leaves the last text in place. inputText is also the baseline: if a caller
// sets it to what the field already holds, textDidChange stays silent.
void TextFieldObserver::refreshText()
{
    const std::optional<QString> value = readValue();
    if (!value || *value == inputText())
        return;
    setInputText(*value);
    Q_EMIT textDidChange(*value);
}

// The name only decides whether to read again; other names are ignored.
void TextFieldObserver::handleNotification(const QString &name)
{
    // stored/external: AXValueChanged and AXSelectedTextChanged are notification names callers
    // pass in, kept as they are.
    if (name == QLatin1String("AXValueChanged") || name == QLatin1String("AXSelectedTextChanged") // external names
        || name == QLatin1String("TextChanged") || name == QLatin1String("TextCaretMoved"))
        refreshText();
}

void TextFieldObserver::textChanged(const QDBusMessage &)
{
    handleNotification(QStringLiteral("TextChanged"));
}

void TextFieldObserver::caretMoved(const QDBusMessage &)
{
    handleNotification(QStringLiteral("TextCaretMoved"));
}

void TextFieldObserver::stopObserving()
{
    m_timer.stop();
    if (m_subscribed) {
        if (std::optional<QDBusConnection> bus = AccessibilityBus::shared().connection()) {
            // The arguments must match those given to connect(), or the subscription would stay.
            bus->disconnect(m_element.service(), m_element.path(), kEventInterface, QStringLiteral("TextChanged"),
                            this, SLOT(textChanged(QDBusMessage)));
            bus->disconnect(m_element.service(), m_element.path(), kEventInterface,
                            QStringLiteral("TextCaretMoved"), this, SLOT(caretMoved(QDBusMessage)));
        }
        // Cleared so that a second call, such as the destructor's after an explicit stop, does not
        // disconnect again.
        m_subscribed = false;
    }
}

} // namespace velmora

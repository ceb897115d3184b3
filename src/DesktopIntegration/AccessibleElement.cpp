/*
 * Reads and edits one accessible object of another application by turning each operation into an
 * AT-SPI method call or property read on its bus name and path. The private Data struct builds the
 * messages, sends them through AccessibilityBus and reduces replies to optionals or booleans, so a
 * failed call ends as an empty result. Data also caches role, interfaces and learned offset unit,
 * and copies of an element share it. Toolkit names are cached per bus name for all elements, and
 * they decide the length passed to insertText() and the offset unit until learnUnit() has settled
 * one. Text positions stay in the element's own units throughout.
 */
#include "DesktopIntegration/AccessibleElement.h"

#include "DesktopIntegration/AccessibilityBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>

#include <algorithm>

namespace velmora {

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kApplication = QStringLiteral("org.a11y.atspi.Application");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kEditableText = QStringLiteral("org.a11y.atspi.EditableText");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr unsigned kCoordScreen = 0;

// Anything but a method reply, such as an error message, counts as failure.
bool succeeded(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Reads one (so) pair, a bus name and an object path. The structure is consumed even when it names
// no object, so a caller walking an array moves on to the next entry.
std::optional<AccessibleElement> readReference(const QDBusArgument &argument)
{
    QString service;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    if (service.isEmpty() || path.path().isEmpty() || path.path() == QLatin1String("/org/a11y/atspi/null"))
        return std::nullopt;
    return AccessibleElement(service, path.path());
}

// Toolkit names by bus name: asked once per application.
QHash<QString, QString> &toolkitCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

} // namespace

// The optionals are empty until an answer is known. The methods filling them are const and write
// through the shared pointer, so one copy's answer serves the others.
struct AccessibleElement::Data {
    QString service;
    QString path;
    std::optional<unsigned> role;
    std::optional<QStringList> interfaces;
    std::optional<OffsetUnit> unit;

    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
        message.setArguments(arguments);
        return AccessibilityBus::shared().call(message);
    }

    // Get wraps the value in a D-Bus variant, which is unwrapped here. A value of a structured
    // type still arrives as a QDBusArgument inside the QVariant.
    std::optional<QVariant> property(const QString &interface, const QString &name) const
    {
        const QDBusMessage reply = call(kProperties, QStringLiteral("Get"), {interface, name});
        if (!succeeded(reply) || reply.arguments().isEmpty())
            return std::nullopt;
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
    }

    std::optional<int> intCall(const QString &interface, const QString &method, const QVariantList &arguments) const
    {
        const QDBusMessage reply = call(interface, method, arguments);
        if (!succeeded(reply) || reply.arguments().isEmpty())
            return std::nullopt;
        return reply.arguments().constFirst().toInt();
    }

    // A refusal by the application and a failed call both give false, so callers cannot tell them
    // apart.
    bool boolCall(const QString &interface, const QString &method, const QVariantList &arguments) const
    {
        const QDBusMessage reply = call(interface, method, arguments);
        return succeeded(reply) && !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
    }
};

AccessibleElement::AccessibleElement(QString service, QString path) : d(std::make_shared<Data>())
{
    d->service = std::move(service);
    d->path = std::move(path);
}

// A default-constructed element has no Data, so its service and path are empty and two such
// elements compare equal.
QString AccessibleElement::service() const
{
    return d ? d->service : QString();
}

QString AccessibleElement::path() const
{
    return d ? d->path : QString();
}

// Only a successful answer is kept; after a failure the next call asks again.
std::optional<unsigned> AccessibleElement::role() const
{
    if (!d)
        return std::nullopt;
    if (!d->role) {
        const QDBusMessage reply = d->call(kAccessible, QStringLiteral("GetRole"));
        if (succeeded(reply) && !reply.arguments().isEmpty())
            d->role = reply.arguments().constFirst().toUInt();
    }
    return d->role;
}

std::optional<quint64> AccessibleElement::states() const
{
    if (!d)
        return std::nullopt;
    const QDBusMessage reply = d->call(kAccessible, QStringLiteral("GetState"));
    if (!succeeded(reply) || reply.arguments().isEmpty())
        return std::nullopt;
    // The set arrives as 32-bit words, lowest first. With words {4096, 2}, bit 12 (StateFocused)
    // comes from the first and bit 33 from the second, shifted up by 32. A missing word counts as
    // zero.
    const QList<uint> words = qdbus_cast<QList<uint>>(reply.arguments().constFirst());
    quint64 set = 0;
    if (!words.isEmpty())
        set |= words.at(0);
    if (words.size() > 1)
        set |= quint64(words.at(1)) << 32;
    return set;
}

// Asks the application each time, because states change. An unreadable set gives false, the same
// as a state that is off.
bool AccessibleElement::hasState(State state) const
{
    const std::optional<quint64> set = states();
    return set && (*set & (quint64(1) << unsigned(state)));
}

std::optional<QString> AccessibleElement::name() const
{
    if (!d)
        return std::nullopt;
    const std::optional<QVariant> value = d->property(kAccessible, QStringLiteral("Name"));
    // A value that is not a string counts as unreadable; an empty string is still returned as a
    // name.
    if (!value || value->typeId() != QMetaType::QString)
        return std::nullopt;
    return value->toString();
}

std::optional<qint64> AccessibleElement::processId() const
{
    return d ? AccessibilityBus::shared().processId(d->service) : std::nullopt;
}

QList<AccessibleElement> AccessibleElement::children() const
{
    QList<AccessibleElement> list;
    if (!d)
        return list;
    const QDBusMessage reply = d->call(kAccessible, QStringLiteral("GetChildren"));
    if (!succeeded(reply) || reply.arguments().isEmpty())
        return list;
    const QDBusArgument array = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
    array.beginArray();
    // Null references are skipped, so positions in the returned list can differ from the
    // application's own child indexes.
    while (!array.atEnd()) {
        if (auto child = readReference(array))
            list.append(*child);
    }
    array.endArray();
    return list;
}

std::optional<AccessibleElement> AccessibleElement::parent() const
{
    if (!d)
        return std::nullopt;
    const QDBusMessage reply = d->call(kProperties, QStringLiteral("Get"), {kAccessible, QStringLiteral("Parent")});
    if (!succeeded(reply) || reply.arguments().isEmpty())
        return std::nullopt;
    // Two layers are unwrapped: the variant that Get returns, then the structure inside it that
    // readReference() takes apart.
    const QDBusArgument reference =
        qvariant_cast<QDBusArgument>(qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant());
    return readReference(reference);
}

std::optional<int> AccessibleElement::indexInParent() const
{
    return d ? d->intCall(kAccessible, QStringLiteral("GetIndexInParent"), {}) : std::nullopt;
}

// Goes from offset to link and from link to embedded object. The direct lookup comes first, and
// the links are scanned only when it gives no usable link. An object without the Hypertext
// interface gets none of these calls.
std::optional<AccessibleElement> AccessibleElement::embeddedObject(int offset) const
{
    const QString hypertext = QStringLiteral("org.a11y.atspi.Hypertext");
    if (!d || !interfaces().contains(hypertext))
        return std::nullopt;
    const auto linkObject = [&](int link) -> std::optional<AccessibleElement> {
        const QDBusMessage reply = d->call(hypertext, QStringLiteral("GetLink"), {link});
        if (!succeeded(reply) || reply.arguments().isEmpty())
            return std::nullopt;
        return readReference(qvariant_cast<QDBusArgument>(reply.arguments().constFirst()));
    };
    // A hyperlink can have several anchors; only the object of the first, index 0, is used.
    const auto objectOf = [](const AccessibleElement &hyperlink) -> std::optional<AccessibleElement> {
        const QDBusMessage object =
            hyperlink.d->call(QStringLiteral("org.a11y.atspi.Hyperlink"), QStringLiteral("GetObject"), {0});
        if (!succeeded(object) || object.arguments().isEmpty())
            return std::nullopt;
        return readReference(qvariant_cast<QDBusArgument>(object.arguments().constFirst()));
    };
    // A negative index means no link at this offset and leads to the scan below. Once a link is
    // found its result is final, even when it has no object.
    if (const std::optional<int> link = d->intCall(hypertext, QStringLiteral("GetLinkIndex"), {offset}); link && *link >= 0)
        if (const std::optional<AccessibleElement> hyperlink = linkObject(*link))
            return objectOf(*hyperlink);
    // Chromium finds a link by its UTF-16 offset while its text counts code
    // points: the link whose start is the offset.
    const int links = std::min(d->intCall(hypertext, QStringLiteral("GetNLinks"), {}).value_or(0), 256);
    // Each step costs up to two blocking calls, so at most 256 links are tried; when the count
    // cannot be read it is 0 and nothing is scanned. Example: after one character that takes two
    // UTF-16 units, an object sits at code point 1 but UTF-16 offset 2, so a lookup with 1 can
    // miss it while its StartIndex of 1 matches.
    for (int link = 0; link < links; ++link) {
        const std::optional<AccessibleElement> hyperlink = linkObject(link);
        if (!hyperlink)
            continue;
        const std::optional<QVariant> start =
            hyperlink->d->property(QStringLiteral("org.a11y.atspi.Hyperlink"), QStringLiteral("StartIndex"));
        if (start && start->toInt() == offset)
            return objectOf(*hyperlink);
    }
    return std::nullopt;
}

// The root object lives at the same fixed path in each application, so the element's bus name is
// enough to reach it.
AccessibleElement AccessibleElement::application() const
{
    return d ? AccessibleElement(d->service, kRootPath) : AccessibleElement();
}

std::optional<QString> AccessibleElement::applicationName() const
{
    return application().name();
}

QString AccessibleElement::toolkitName() const
{
    if (!d)
        return {};
    QHash<QString, QString> &cache = toolkitCache();
    if (auto it = cache.constFind(d->service); it != cache.cend())
        return *it;
    // The element made by application() has Data here, because d was checked above. Only an
    // answered question is cached, so an application that failed to reply is asked again.
    const std::optional<QVariant> value = application().d->property(kApplication, QStringLiteral("ToolkitName"));
    const QString toolkit = value ? value->toString() : QString();
    if (value)
        cache.insert(d->service, toolkit);
    return toolkit;
}

// A failed call returns an empty list without caching it, so offersText() and offersEditableText()
// may be false now and true later.
QStringList AccessibleElement::interfaces() const
{
    if (!d)
        return {};
    if (!d->interfaces) {
        const QDBusMessage reply = d->call(kAccessible, QStringLiteral("GetInterfaces"));
        if (!succeeded(reply) || reply.arguments().isEmpty())
            return {};
        d->interfaces = reply.arguments().constFirst().toStringList();
    }
    return *d->interfaces;
}

bool AccessibleElement::offersEditableText() const
{
    return interfaces().contains(kEditableText);
}

bool AccessibleElement::offersText() const
{
    return interfaces().contains(kText);
}

bool AccessibleElement::isPasswordField() const
{
    // An unreadable role compares unequal to any value and so gives false; a caller that must not
    // touch passwords can check role() itself to tell the two apart.
    return role() == RolePasswordText;
}

bool AccessibleElement::isTerminal() const
{
    return role() == RoleTerminal;
}

bool AccessibleElement::isTextField() const
{
    const std::optional<unsigned> r = role();
    return r && (*r == RoleEntry || *r == RoleText || *r == RoleParagraph || *r == RoleDocumentText);
}

std::optional<QString> AccessibleElement::text() const
{
    // An end of -1 asks for everything up to the end of the text.
    return text(0, -1);
}

std::optional<QString> AccessibleElement::text(int start, int end) const
{
    if (!d)
        return std::nullopt;
    const QDBusMessage reply = d->call(kText, QStringLiteral("GetText"), {start, end});
    // The type is checked so that an unexpected reply is not mistaken for an empty text.
    if (!succeeded(reply) || reply.arguments().isEmpty() || reply.arguments().constFirst().typeId() != QMetaType::QString)
        return std::nullopt;
    return reply.arguments().constFirst().toString();
}

std::optional<int> AccessibleElement::characterCount() const
{
    if (!d)
        return std::nullopt;
    const std::optional<QVariant> value = d->property(kText, QStringLiteral("CharacterCount"));
    return value ? std::optional<int>(value->toInt()) : std::nullopt;
}

std::optional<int> AccessibleElement::caretOffset() const
{
    if (!d)
        return std::nullopt;
    const std::optional<QVariant> value = d->property(kText, QStringLiteral("CaretOffset"));
    return value ? std::optional<int>(value->toInt()) : std::nullopt;
}

// AT-SPI reports start and end, which become location and length: 3 and 8 give {3, 5}. An empty or
// unreadable selection falls through to the caret, so a length of 0 means there is only a caret.
std::optional<TextRange> AccessibleElement::selection() const
{
    if (!d)
        return std::nullopt;
    const std::optional<int> count = d->intCall(kText, QStringLiteral("GetNSelections"), {});
    if (count && *count > 0) {
        const QDBusMessage reply = d->call(kText, QStringLiteral("GetSelection"), {0});
        if (succeeded(reply) && reply.arguments().size() >= 2) {
            const int start = reply.arguments().at(0).toInt();
            const int end = reply.arguments().at(1).toInt();
            if (end > start)
                return TextRange{start, end - start};
        }
    }
    const std::optional<int> caret = caretOffset();
    if (!caret)
        return std::nullopt;
    return TextRange{*caret, 0};
}

bool AccessibleElement::setCaretOffset(int offset) const
{
    return d && d->boolCall(kText, QStringLiteral("SetCaretOffset"), {offset});
}

void AccessibleElement::moveCaret(int offset) const
{
    if (!d)
        return;
    // Uses send() instead of call(), so a failure goes unnoticed; use setCaretOffset() where the
    // result matters.
    QDBusMessage message = QDBusMessage::createMethodCall(d->service, d->path, kText, QStringLiteral("SetCaretOffset"));
    message << offset;
    AccessibilityBus::shared().send(message);
}

bool AccessibleElement::setSelection(TextRange range) const
{
    if (!d)
        return false;
    if (range.length == 0)
        return setCaretOffset(range.location);
    // SetSelection changes the existing selection 0. When the application refuses, as it may with
    // nothing selected yet, AddSelection creates one. The range {3, 5} is sent as 3 and 8.
    return d->boolCall(kText, QStringLiteral("SetSelection"), {0, range.location, range.location + range.length})
        || d->boolCall(kText, QStringLiteral("AddSelection"), {range.location, range.location + range.length});
}

// The rectangle is dropped only when both sides are empty, so a character with no width but a real
// height still gives a usable position. extents() is stricter and needs both.
std::optional<QRect> AccessibleElement::characterExtents(int offset) const
{
    if (!d)
        return std::nullopt;
    const QDBusMessage reply = d->call(kText, QStringLiteral("GetCharacterExtents"), {offset, kCoordScreen});
    if (!succeeded(reply) || reply.arguments().size() < 4)
        return std::nullopt;
    const QVariantList &a = reply.arguments();
    const QRect rect(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt());
    // Toolkits answer an offset outside the text with an empty rectangle.
    if (rect.width() <= 0 && rect.height() <= 0)
        return std::nullopt;
    return rect;
}

std::optional<QRect> AccessibleElement::extents() const
{
    if (!d)
        return std::nullopt;
    const QDBusMessage reply = d->call(QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {kCoordScreen});
    if (!succeeded(reply) || reply.arguments().isEmpty())
        return std::nullopt;
    const QDBusArgument box = qvariant_cast<QDBusArgument>(reply.arguments().constFirst());
    int x = 0, y = 0, width = 0, height = 0;
    box.beginStructure();
    box >> x >> y >> width >> height;
    box.endStructure();
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QRect(x, y, width, height);
}

bool AccessibleElement::insertText(int position, const QString &text) const
{
    if (!d)
        return false;
    // The length travels in the bridge's units: Qt's bridge cuts the text to
    // that many UTF-16 units (and pads a longer one), the ATK bridges read
    // that many bytes.
    const bool qt = toolkitName().startsWith(QLatin1String("Qt"), Qt::CaseInsensitive);
    // For "né" this is 2 in UTF-16 units but 3 in UTF-8 bytes; with the wrong one the text would
    // be cut short or read past its end.
    const int length = qt ? int(text.size()) : int(text.toUtf8().size());
    return d->boolCall(kEditableText, QStringLiteral("InsertText"), {position, text, length});
}

bool AccessibleElement::deleteText(int start, int end) const
{
    return d && d->boolCall(kEditableText, QStringLiteral("DeleteText"), {start, end});
}

// A learned unit wins over the guess. A toolkit that is unknown or could not be read counts as
// code points.
OffsetUnit AccessibleElement::offsetUnit() const
{
    if (d && d->unit)
        return *d->unit;
    return toolkitName().startsWith(QLatin1String("Qt"), Qt::CaseInsensitive) ? OffsetUnit::Utf16
                                                                              : OffsetUnit::CodePoint;
}

// The first unit learned stays for the life of the shared Data. A text that does not settle the
// question leaves it open for a later call.
void AccessibleElement::learnUnit(QStringView text, int units) const
{
    if (d && !d->unit)
        d->unit = TextUnits::unitOfSpan(text, units);
}

int AccessibleElement::lengthOf(QStringView text) const
{
    return TextUnits::lengthIn(offsetUnit(), text);
}

int AccessibleElement::stringIndex(const QString &text, int offset) const
{
    return TextUnits::indexOf(offsetUnit(), text, offset);
}

// The index is clamped first, since first() requires a length within the text: in a text of 5, -2
// becomes 0 and 9 becomes 5. The offset is then the length of the text before the index, so index
// 3 behind a letter and a surrogate pair is offset 2 in code points and 3 in UTF-16.
int AccessibleElement::offsetOf(const QString &text, int index) const
{
    return lengthOf(QStringView(text).first(std::clamp(index, 0, int(text.size()))));
}

} // namespace velmora

/*
 * Gives Qt's accessibility layer a replacement object for text fields that hide or hold a secret,
 * and masks the text carried by their change events. Reads and writes take different paths: reads
 * go through the field's displayText, while edits work on its real text property and hand none of
 * it back. Separately, an update handler sits in front of the accessibility bridge and swaps the
 * text in insert, remove and update events for mask characters. The factory and the handler are
 * both put in place by the install function at the end, which has to take effect only once.
 */
#include "Velmora/Theme/SecretFieldAccessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace velmora {

namespace {

// TextInput.echoMode: Normal 0, NoEcho 1, Password 2, PasswordEchoOnEdit 3.
constexpr int kNormalEcho = 0;

// Finds the object behind the QML Accessible attached property by class name among the item's
// direct QObject children. Null means that the item has no such object, which parent() takes as a
// sign to look further up.
QObject *accessibleAttachedOf(const QObject *item)
{
    for (QObject *child : item->children())
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    return nullptr;
}

// Each query reads the live item through its properties, so nothing is cached here that could go
// stale when the field changes. TextInput's own members are reached by name, through property()
// and invokeMethod(), so a misspelt name fails at run time and not at build time.
class SecretFieldAccessible : public QAccessibleObject,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface,
                              public QAccessibleActionInterface {
public:
    explicit SecretFieldAccessible(QQuickItem *item) : QAccessibleObject(item) {}

    // The cast holds because the factory admits only objects that inherit QQuickTextInput, which
    // is a QQuickItem. The other methods use the result unchecked, so they need the item to be
    // alive.
    QQuickItem *item() const { return static_cast<QQuickItem *>(object()); }

    QWindow *window() const override { return item()->window(); }

    // The nearest item around the field that assistive technologies see,
    // as Qt Quick's own objects find it; the window at the top.
    QAccessibleInterface *parent() const override
    {
        QQuickWindow *w = item()->window();
        QQuickItem *content = w ? w->contentItem() : nullptr;
        QQuickItem *p = item()->parentItem();
        // Plain layout items are skipped: for a field in a Row in a panel that has an Accessible
        // object, the Row is passed over and the panel is the parent.
        while (p && p != content && !accessibleAttachedOf(p))
            p = p->parentItem();
        // The window's content item is not reported itself; the window stands in for it. A field
        // that is in no window has no parent.
        if (!p || p == content)
            return w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        return QAccessible::queryAccessibleInterface(p);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QAccessible::Role role() const override { return QAccessible::EditableText; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const bool readOnly = item()->property("readOnly").toBool();
        state.focusable = true;
        state.focused = item()->hasActiveFocus();
        state.editable = !readOnly;
        state.readOnly = readOnly;
        state.selectableText = true;
        state.disabled = !item()->isEnabled();
        state.invisible = !item()->isVisible();
        // Not passwordEdit: with it the bridge drops the field's name.
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        const QObject *attached = accessibleAttachedOf(item());
        switch (kind) {
        case QAccessible::Name: {
            // Qt blanks the attached name of a hidden field once the bridge
            // runs: the field's label (fieldLabel) stands in, then its
            // placeholder.
            for (const QString &name : {attached ? attached->property("name").toString() : QString(),
                                        item()->property("fieldLabel").toString()})
                if (!name.isEmpty())
                    return name;
            return item()->property("placeholderText").toString();
        }
        case QAccessible::Description: {
            // Qt makes the placeholder the description: a mask of stars
            // ("****-****") says nothing read aloud.
            const QString description = attached ? attached->property("description").toString() : QString();
            // Both conditions must hold: a description of "****-****" equal to the placeholder is
            // dropped, while "Your key" is kept even when it equals the placeholder, as it has
            // letters.
            const bool mask = description == item()->property("placeholderText").toString()
                           && std::none_of(description.begin(), description.end(), [](QChar c) { return c.isLetterOrNumber(); });
            return mask ? QString() : description;
        }
        // Value comes from the same source as the Text interface, so the two agree on what the
        // field contains.
        case QAccessible::Value:
            return shown();
        default:
            return QString();
        }
    }

    QRect rect() const override
    {
        QQuickWindow *w = item()->window();
        if (!w)
            return {};
        const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
        // toAlignedRect() rounds outwards so that the whole field is covered: x 10.4 with width
        // 20.2 becomes x 10 with width 21. The window's global origin then turns scene coordinates
        // into screen ones.
        return scene.toAlignedRect().translated(w->mapToGlobal(QPoint(0, 0)));
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The result travels as void *, and each base class lies at its own address inside the
        // object. The cast to the exact interface adjusts the pointer; returning plain `this`
        // would hand the caller the wrong base.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // The text as drawn: a bullet per character while it is hidden.
    QString shown() const { return item()->property("displayText").toString(); }

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        // A negative end means the end of the text, and the start is held between 0 and the end.
        // With 8 characters, (2, -1) gives the last 6, and (6, 3) gives an empty string.
        const int end = endOffset < 0 ? int(all.size()) : std::min(endOffset, int(all.size()));
        const int start = std::clamp(startOffset, 0, end);
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(shown().size()); }
    int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override { item()->setProperty("cursorPosition", position); }
    int selectionCount() const override
    {
        // TextInput has a single selection, and equal ends mean that nothing is selected.
        return item()->property("selectionStart") != item()->property("selectionEnd") ? 1 : 0;
    }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1) {
            *startOffset = item()->property("selectionStart").toInt();
            *endOffset = item()->property("selectionEnd").toInt();
        }
    }
    // With one selection to hold, adding one replaces the current one.
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int) override { QMetaObject::invokeMethod(item(), "deselect"); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        QMetaObject::invokeMethod(item(), "select", Q_ARG(int, startOffset), Q_ARG(int, endOffset));
    }
    QRect characterRect(int offset) const override
    {
        QRectF r;
        QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, offset));
        QQuickWindow *w = item()->window();
        if (!w)
            return {};
        return item()->mapRectToScene(r).toAlignedRect().translated(w->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        QQuickWindow *w = item()->window();
        if (!w)
            return -1;
        // Undoes the mapping of characterRect(): from screen to window, then from the scene into
        // the item.
        const QPointF local = item()->mapFromScene(QPointF(point - w->mapToGlobal(QPoint(0, 0))));
        int position = -1;
        QMetaObject::invokeMethod(item(), "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, local.x()),
                                  Q_ARG(qreal, local.y()));
        return position;
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset;
        return QString();
    }

    // A screen reader sets the text as it sets any field's (the offsets are
    // those of the bullets, one per character of the text): write only, in
    // one change, so that the field says it was edited once.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        // Setting the property from code works even on a read-only TextInput, which refuses only
        // the user's typing, so the check has to be made here. Deleting and inserting pass through
        // it as well.
        if (item()->property("readOnly").toBool() || !item()->isEnabled())
            return;
        QString all = item()->property("text").toString();
        const int end = endOffset < 0 ? int(all.size()) : std::min(endOffset, int(all.size()));
        const int start = std::clamp(startOffset, 0, end);
        // With "abcdef", replacing 2 to 4 by "XYZ" gives "abXYZef" and puts the cursor at 5, just
        // after the new text. A deletion passes an empty string, so the cursor ends at the start
        // of the gap.
        all.replace(start, end - start, text);
        item()->setProperty("text", all);
        // Comes after the text is set, since the new position may lie beyond the end of the old
        // text.
        item()->setProperty("cursorPosition", start + int(text.size()));
    }

    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString &actionName) override
    {
        if (actionName == setFocusAction())
            item()->forceActiveFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// Returning null declines the object, and Qt goes on to its other factories, so ordinary fields
// keep Qt Quick's own object. The class name argument is ignored because inherits() also covers
// types derived from TextInput. QAccessible takes ownership of the object returned.
QAccessibleInterface *secretFieldFactory(const QString &, QObject *object)
{
    if (!object || !object->inherits("QQuickTextInput"))
        return nullptr;
    // holdsSecret counts even while echoMode is Normal. A field that lacks the property reads as
    // false, so echoMode 0 without it is declined.
    if (object->property("echoMode").toInt() == kNormalEcho && !object->property("holdsSecret").toBool())
        return nullptr;
    return new SecretFieldAccessible(static_cast<QQuickItem *>(object));
}

// Qt Quick tells of a text set on a field (a stored key shown in its page,
// a key a screen reader sets) with an event that carries the old and the
// new text as they are, and the bus hands it to every listener: for a field
// that hides its text, the event says what is drawn, a bullet per character.
QAccessible::UpdateHandler g_nextHandler = nullptr;

// Declared ahead because the two functions refer to each other: the handler delivers through this
// one, which installs the handler again.
void deliver(QAccessibleEvent *event);

// Builds a masked copy of an event that carries text and passes that on in place of the original.
// The copies live on the stack, so they are valid only until deliver() returns.
void maskSecretText(QAccessibleEvent *event)
{
    QObject *object = event->object();
    const bool hidden = object && object->inherits("QQuickTextInput")
                     && object->property("echoMode").toInt() != kNormalEcho;
    if (!hidden) {
        deliver(event);
        return;
    }
    const QString mask = object->property("passwordCharacter").toString().left(1);
    // Keeps the length, so positions in the event still fit: "abc" becomes three mask characters.
    // With no password character set, the result is empty.
    const auto shown = [&](const QString &text) { return mask.isEmpty() ? QString() : QString(text.size(), mask.at(0)); };
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *e = static_cast<QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent masked(object, e->changePosition(), shown(e->textInserted()));
        deliver(&masked);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *e = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent masked(object, e->changePosition(), shown(e->textRemoved()));
        deliver(&masked);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *e = static_cast<QAccessibleTextUpdateEvent *>(event);
        QAccessibleTextUpdateEvent masked(object, e->changePosition(), shown(e->textRemoved()), shown(e->textInserted()));
        deliver(&masked);
        return;
    }
    // Other kinds of event, such as focus changes, go on unchanged.
    default:
        deliver(event);
    }
}

// On to the handler installed before, else to the accessibility bridge.
void deliver(QAccessibleEvent *event)
{
    if (g_nextHandler) {
        g_nextHandler(event);
        return;
    }
    // updateAccessibility() calls the installed handler first, so with this one still in place the
    // event would come straight back here without end. It is taken out for the one call, which
    // lets the event reach the bridge, and then put back.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(maskSecretText);
}

} // namespace

void installSecretFieldAccessible()
{
    // The static initialiser runs once however often the function is called. A second run would
    // get maskSecretText back as the previous handler, and deliver() would then call it in an
    // endless loop.
    static const bool installed = [] {
        QAccessible::installFactory(secretFieldFactory);
        g_nextHandler = QAccessible::installUpdateHandler(maskSecretText);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace velmora

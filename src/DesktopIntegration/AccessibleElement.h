#pragma once

// One accessible object of another application on the accessibility bus (an
// AT-SPI object: a bus name and an object path), with the few operations this
// system needs: role and states, text, caret and selection, screen extents, and
// editing at a position (EditableText), never a rewrite of the whole value.
//
// Every query is a blocking round trip to the owning application (see
// AccessibilityBus); a failed one gives nothing or false. The role and the
// toolkit are asked once per element and kept in the value, which copies share.
//
// Offsets are the element's own: AT-SPI counts characters, but Qt's bridge,
// LibreOffice and Firefox count UTF-16 units and GTK code points. The unit is
// guessed from the toolkit until the element's text shows it (learnUnit(),
// TextUnits.h); keep positions in the element's units and convert with
// stringIndex()/offsetOf() where a QString index is needed; advance a position
// by lengthOf(insertedText).
//
//     if (auto field = AccessibleElementHelper::focusedElement()) {
//         const int caret = field->caretOffset().value_or(0);
//         field->insertText(caret, QStringLiteral("hello"));
//         field->setCaretOffset(caret + field->lengthOf(QStringLiteral("hello")));
//     }

#include "DesktopIntegration/TextUnits.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora {

// A span of text in the element's units.
struct TextRange {
    int location = 0;
    int length = 0;
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

class AccessibleElement {
public:
    // AT-SPI roles this system tells apart.
    enum Role : unsigned {
        RoleFiller = 20,
        RoleFrame = 23,
        RolePanel = 39,
        RolePasswordText = 40,
        RoleScrollPane = 49,
        RoleTerminal = 60,
        RoleText = 61,
        RoleWindow = 69,
        RoleParagraph = 73,
        RoleApplication = 75,
        RoleEntry = 79,
        RoleDocumentFrame = 82,
        RoleSection = 85,
        RoleDocumentText = 94,
        RoleDocumentWeb = 95,
    };
    // AT-SPI states this system reads.
    enum State : unsigned {
        StateActive = 1,
        StateEditable = 7,
        StateFocused = 12,
        StateMultiLine = 17,
        StateShowing = 25,
    };
    using OffsetUnit = velmora::OffsetUnit;

    AccessibleElement() = default;
    AccessibleElement(QString service, QString path);

    bool isNull() const { return !d; }
    QString service() const;
    QString path() const;
    // A stable text naming this object while its application runs.
    QString identity() const { return service() + path(); }
    friend bool operator==(const AccessibleElement &a, const AccessibleElement &b)
    {
        return a.service() == b.service() && a.path() == b.path();
    }

    std::optional<unsigned> role() const;
    // The states as a 64-bit set (bit n is state n); none when unreadable.
    std::optional<quint64> states() const;
    bool hasState(State state) const;
    std::optional<QString> name() const;
    std::optional<qint64> processId() const;
    QList<AccessibleElement> children() const;
    std::optional<AccessibleElement> parent() const;
    std::optional<int> indexInParent() const;
    // The application object of the element's process.
    AccessibleElement application() const;
    // The application's name (its root object's name), or none.
    std::optional<QString> applicationName() const;
    // "Qt", "gtk", ... as the application reports it; empty when unknown.
    QString toolkitName() const;

    // The AT-SPI interfaces the object implements ("org.a11y.atspi.Text", ...);
    // asked once per element. Empty when unreadable.
    QStringList interfaces() const;
    // Whether the object offers EditableText: a field that only shares its
    // text (a browser's page with renderer accessibility) is not written through it.
    bool offersEditableText() const;
    bool offersText() const;

    bool isPasswordField() const;
    bool isTerminal() const;
    bool isTextField() const; // an entry, a text area or a paragraph

    // Text interface.
    std::optional<QString> text() const;
    // The text of [start, end) in element units.
    std::optional<QString> text(int start, int end) const;
    std::optional<int> characterCount() const;
    std::optional<int> caretOffset() const;
    // The first selection, else the caret with length 0; none without a Text interface.
    std::optional<TextRange> selection() const;
    bool setCaretOffset(int offset) const;
    // The same without waiting for the application to answer (streamed writes).
    void moveCaret(int offset) const;
    bool setSelection(TextRange range) const;
    // The object embedded in the text at offset (where the text has U+FFFC;
    // Hypertext interface); none when there is none.
    std::optional<AccessibleElement> embeddedObject(int offset) const;
    // The screen rectangle of the character at offset (top-left origin, the
    // coordinates of Qt's global positions); none when empty or unreadable.
    std::optional<QRect> characterExtents(int offset) const;

    // The object's rectangle on the screen (Component interface); none when unreadable.
    std::optional<QRect> extents() const;

    // EditableText interface.
    bool insertText(int position, const QString &text) const;
    bool deleteText(int start, int end) const;

    // Units: as learned, else the toolkit's.
    OffsetUnit offsetUnit() const;
    // Learns the unit from a text that spans `units` offsets of the element
    // (its whole text and its character count, say); nothing when the text
    // does not tell.
    void learnUnit(QStringView text, int units) const;
    int lengthOf(QStringView text) const;
    // The QString index of an element offset in text (clamped to the text).
    int stringIndex(const QString &text, int offset) const;
    // The element offset of a QString index in text.
    int offsetOf(const QString &text, int index) const;

private:
    struct Data;
    std::shared_ptr<Data> d;
};

} // namespace velmora

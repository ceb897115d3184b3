#include "DesktopIntegration/AccessibleElementHelper.h"

#include "DesktopIntegration/AccessibilityBus.h"
#include "DesktopIntegration/FocusTracker.h"
#include "DesktopIntegration/X11Display.h"
#include "Foundation/Logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace velmora::AccessibleElementHelper {

namespace {

Logger &logger()
{
    static Logger log(QStringLiteral("DesktopIntegration"));
    return log;
}

// Roles that findTextField() looks inside. An element of another role is handed back as it is, and
// during the search its children are not visited.
bool isContainer(unsigned role)
{
    switch (role) {
    case AccessibleElement::RoleDocumentWeb:
    case AccessibleElement::RoleDocumentFrame:
    case AccessibleElement::RoleSection:
    case AccessibleElement::RolePanel:
    case AccessibleElement::RoleFiller:
    case AccessibleElement::RoleScrollPane:
        return true;
    default:
        return false;
    }
}

// States arrive as one 64-bit mask, with the state's number as the bit position. The one is
// widened before the shift because shifting a 32-bit value by 32 or more is undefined.
constexpr quint64 bit(AccessibleElement::State state)
{
    return quint64(1) << unsigned(state);
}

// Offering text is not enough, since labels and documents can do that too: the object must also be
// a text field, a terminal or carry the editable state. The caller passes the mask it already
// holds, which saves another round trip.
bool sharesEditedText(const AccessibleElement &element, quint64 states)
{
    return element.offersText() && (element.isTextField() || element.isTerminal() || (states & bit(AccessibleElement::StateEditable)));
}

// Depth-first search below root for the element with the focus, asking at
// most `budget` objects. Qt 5 applications report the focused state for
// more objects than the one with the keyboard focus (the tab of the
// document, buttons): a focused field that shares its text wins over other
// focused objects.
void focusedDescendants(const AccessibleElement &root, int &budget, std::optional<AccessibleElement> &first,
                        std::optional<AccessibleElement> &field, int depth = 0)
{
    // The budget is shared by the whole recursion through the reference and pays for one object
    // per call, so a huge or cyclic tree ends the search instead of blocking the caller. Once a
    // field is found, the remaining calls return without spending any of it.
    if (field || budget-- <= 0 || depth > 40)
        return;
    const std::optional<quint64> states = root.states();
    if (!states)
        return;
    if (*states & bit(AccessibleElement::StateFocused)) {
        if (sharesEditedText(root, *states)) {
            field = root;
            return;
        }
        // The walk goes on below and beside this object, as a focused field found later takes
        // precedence over it. Only the earliest such object is kept, as the fallback.
        if (!first)
            first = root;
    }
    const std::optional<unsigned> role = root.role();
    const bool container = role == AccessibleElement::RoleApplication || depth == 0;
    // Only what is on screen (or an application, which has no such state) can hold the focus.
    if (!container && !(*states & bit(AccessibleElement::StateShowing)))
        return;
    for (const AccessibleElement &child : root.children()) {
        focusedDescendants(child, budget, first, field, depth + 1);
        if (field || budget <= 0)
            break;
    }
}

// Runs one search with fresh results and picks the field over the first focused object. What is
// left of the budget goes back to the caller, who can spend it on the next window.
std::optional<AccessibleElement> focusedDescendant(const AccessibleElement &root, int &budget, int depth)
{
    std::optional<AccessibleElement> first;
    std::optional<AccessibleElement> field;
    focusedDescendants(root, budget, first, field, depth);
    return field ? field : first;
}

// The registry's root object, whose children are the applications present on the accessibility
// bus.
AccessibleElement desktop()
{
    return AccessibleElement(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"));
}

// Without a focus event to go by: the application of the X input focus (or,
// without X, every application with an active window), searched for the
// focused object.
std::optional<AccessibleElement> searchFocus()
{
    std::optional<qint64> focusPid;
    if (X11Display *x11 = X11Display::session()) {
        if (auto window = x11->inputFocus())
            focusPid = x11->processOfWindow(*window);
        if (!focusPid)
            return std::nullopt;
    }
    AccessibilityBus &bus = AccessibilityBus::shared();
    for (const AccessibleElement &application : desktop().children()) {
        if (bus.isOwnProcess(application.service()))
            continue;
        if (focusPid && application.processId() != focusPid)
            continue;
        // A busy application's late answer would end the walk short of its
        // field, or at another focused object.
        const std::optional<AccessibleElement> found =
            bus.patiently(application.service(), [&]() -> std::optional<AccessibleElement> {
                int budget = 3000;
                for (const AccessibleElement &window : application.children()) {
                    if (!focusPid && !window.hasState(AccessibleElement::StateActive))
                        continue;
                    if (auto found = focusedDescendant(window, budget, 1))
                        return found;
                }
                return std::nullopt;
            });
        if (found)
            return found;
    }
    return std::nullopt;
}

// The element's text as written (without the fillers a toolkit adds), its
// unit learned from it; else its name.
std::optional<QString> readValue(const AccessibleElement &element)
{
    // An empty text still counts as read and is returned empty; the name is used only when the
    // text cannot be read at all.
    if (std::optional<QString> text = element.text()) {
        if (const std::optional<int> count = element.characterCount())
            element.learnUnit(*text, *count);
        return TextUnits::withoutFillers(*text);
    }
    return element.name();
}

std::optional<QString> iconName(const AccessibleElement &element)
{
    const std::optional<qint64> pid = element.processId();
    if (!pid)
        return std::nullopt;
    // The link in /proc leads to the running program, so /usr/bin/editor gives the icon name
    // "editor". A link that cannot be resolved gives an empty path, hence an empty name, and no
    // icon.
    const QString program = QFileInfo(QStringLiteral("/proc/%1/exe").arg(*pid)).canonicalFilePath();
    const QString name = QFileInfo(program).fileName();
    if (name.isEmpty() || !QIcon::hasThemeIcon(name))
        return std::nullopt;
    return name;
}

} // namespace

void startFocusTracking()
{
    FocusTracker::shared().start();
}

std::optional<AccessibleElement> focusedElement()
{
    FocusTracker &tracker = FocusTracker::shared();
    tracker.start();
    AccessibilityBus &bus = AccessibilityBus::shared();
    // One of our own windows that took the focus in between (the dictation's,
    // say) hides nothing: the other application's element counts while it
    // still has the focus, and otherwise the X input focus is searched.
    if (std::optional<AccessibleElement> last = tracker.lastFocusedElsewhere()) {
        const std::optional<quint64> states = bus.patiently(last->service(), [&] { return last->states(); });
        if (!bus.isOwnProcess(last->service()) && states && (*states & bit(AccessibleElement::StateFocused))) {
            if (sharesEditedText(*last, *states))
                return last;
            // The object that announced the focus last need not be where
            // typing goes (a Qt 5 editor announces its document's tab): a
            // focused field of the same application is.
            if (std::optional<AccessibleElement> found = searchFocus();
                found && found->service() == last->service() && found->states()
                && sharesEditedText(*found, *found->states()))
                return found;
            return last;
        }
    }
    return searchFocus();
}

std::optional<AccessibleElement> findTextField(const AccessibleElement &element)
{
    // A busy application's late answer to a role would leave its container
    // (a browser's page) as the field, which shows nothing of what is written.
    return AccessibilityBus::shared().patiently(element.service(), [&]() -> std::optional<AccessibleElement> {
        const std::optional<unsigned> role = element.role();
        if (!role || !isContainer(*role))
            return element;
        // The container's focused text field, searched depth first.
        int budget = 500;
        const std::function<std::optional<AccessibleElement>(const AccessibleElement &, int)> search =
            [&](const AccessibleElement &node, int depth) -> std::optional<AccessibleElement> {
            for (const AccessibleElement &child : node.children()) {
                if (budget-- <= 0)
                    return std::nullopt;
                const std::optional<unsigned> childRole = child.role();
                if (childRole
                    && (*childRole == AccessibleElement::RoleEntry || *childRole == AccessibleElement::RoleText)
                    && child.hasState(AccessibleElement::StateFocused))
                    return child;
                if (childRole && isContainer(*childRole) && depth < 12)
                    if (auto found = search(child, depth + 1))
                        return found;
            }
            return std::nullopt;
        };
        if (auto found = search(element, 0))
            return found;
        return element;
    });
}

std::optional<TextRange> selectedRange(const AccessibleElement &element)
{
    return element.selection();
}

namespace {

// The text field that has the focus (inside a web area: its focused field);
// none for a password field.
std::optional<AccessibleElement> focusedField()
{
    const std::optional<AccessibleElement> focused = focusedElement();
    if (!focused)
        return std::nullopt;
    // Narrowing comes before the password check, so a password field inside a web page is caught
    // as well.
    AccessibleElement field = findTextField(*focused).value_or(*focused);
    if (field.isPasswordField())
        return std::nullopt;
    return field;
}

} // namespace

std::optional<FocusedText> focusedText()
{
    const std::optional<AccessibleElement> field = focusedField();
    if (!field)
        return std::nullopt;
    std::optional<QString> text = readValue(*field);
    if (!text)
        return std::nullopt;
    return FocusedText{*text, *field, selectedRange(*field)};
}

std::optional<FocusedSelection> focusedSelection()
{
    const std::optional<AccessibleElement> found = focusedField();
    if (!found)
        return std::nullopt;
    const AccessibleElement &field = *found;
    FocusedSelection result;
    result.element = field;
    result.cursorRange = selectedRange(field);
    result.appName = field.applicationName();
    if (result.appName && result.appName->isEmpty())
        result.appName.reset();
    result.appIcon = iconName(field);
    // A selection at 4 with length 3 is read as the units 4 up to, but not including, 7. If that
    // read fails or comes back empty, the whole text is used below.
    if (result.cursorRange && result.cursorRange->length > 0) {
        const TextRange range = *result.cursorRange;
        if (auto selected = field.text(range.location, range.location + range.length); selected && !selected->isEmpty()) {
            result.text = TextUnits::withoutFillers(*selected);
            return result;
        }
    }
    std::optional<QString> text = readValue(field);
    if (!text)
        return std::nullopt;
    result.text = *text;
    return result;
}

// Takes the last match in the text before the caret. For "hi /fix the typo" with the caret at 16,
// the match is "/fix", ending at 7, and the prompt is the 9 characters " the typo", leading space
// included. A caret within the word cuts it there, and a slash with nothing after it does not
// match.
std::optional<SlashCommand> parseCommand(const QString &text, std::optional<int> cursorLocation)
{
    if (!cursorLocation)
        return std::nullopt;
    const int caret = std::clamp(*cursorLocation, 0, int(text.size()));
    const QString head = text.first(caret);
    static const QRegularExpression slashWord(QStringLiteral("/\\S+"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatch last;
    for (auto it = slashWord.globalMatch(head); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return std::nullopt;
    const int end = int(last.capturedEnd());
    return SlashCommand{last.captured(), text.mid(end, caret - end)};
}

void replaceSelection(const QString &text, const std::optional<AccessibleElement> &element)
{
    if (!element)
        return;
    const std::optional<int> count = element->characterCount();
    if (!count) {
        VLOG_INFO(logger(), QCoreApplication::translate("AccessibleElementHelper", "Cannot read the text value"));
        return;
    }
    // An unreadable selection becomes an empty range at the end, which turns the replacement into
    // an append. The clamps keep the range inside the text: with 10 units, location 8 and length 5
    // become 8 and 2.
    const TextRange range = element->selection().value_or(TextRange{*count, 0});
    const int location = std::clamp(range.location, 0, *count);
    const int length = std::clamp(range.length, 0, *count - location);
    bool written = true;
    if (length > 0)
        written = element->deleteText(location, location + length);
    // Skipped when the deletion failed, since inserting then would leave the old selection
    // standing next to the new text.
    written = written && element->insertText(location, text);
    if (!written)
        VLOG_INFO(logger(), QCoreApplication::translate("AccessibleElementHelper", "Cannot set the new text value"));
    // With 10 units, a selection of 3 at 4 and a text of 5, the new count is 12 and the caret goes
    // to 9. The count bounds the caret when the text did not go in.
    const int newCount = *count - length + (written ? element->lengthOf(text) : 0);
    element->setCaretOffset(std::min(newCount, location + element->lengthOf(text)));
}

void insertText(const QString &text, const AccessibleElement &element, int offset)
{
    const std::optional<int> count = element.characterCount();
    if (!count) {
        VLOG_INFO(logger(), QCoreApplication::translate("AccessibleElementHelper", "Cannot read the text value"));
        return;
    }
    const int position = std::clamp(offset, 0, *count);
    const bool written = element.insertText(position, text);
    if (!written)
        VLOG_INFO(logger(), QCoreApplication::translate("AccessibleElementHelper", "Cannot set the new text value"));
    const int length = element.lengthOf(text);
    const int caret = offset + length;
    // With 10 units, a text of 5 inserted at 4 puts the caret at 9, short of the new end at 15, so
    // it is moved. Inserted at 10 it would end at 15, and the caret is left to the application.
    if (caret < *count + (written ? length : 0))
        element.moveCaret(caret);
}

std::optional<QRect> caretBounds(const AccessibleElement &element)
{
    const std::optional<TextRange> range = element.selection();
    if (!range)
        return std::nullopt;
    // With a caret at 12 this asks for the character at 10. For a selection, the count starts from
    // its beginning.
    return element.characterExtents(range->location - 2);
}

} // namespace velmora::AccessibleElementHelper

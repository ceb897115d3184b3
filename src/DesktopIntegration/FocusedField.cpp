#include "DesktopIntegration/FocusedField.h"

#include "DesktopIntegration/AccessibilityBus.h"
#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/AccessibilityHelper.h"
#include "DesktopIntegration/RemoteDesktopKeyboard.h"
#include "DesktopIntegration/TextInsertion.h"
#include "DesktopIntegration/WaylandClipboard.h"
#include "DesktopIntegration/WaylandKeymap.h"
#include "DesktopIntegration/X11Display.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <functional>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace velmora {

namespace {

constexpr unsigned kStateSingleLine = 26;
// How many objects after a field are read where a text goes on into them,
// and how deep objects inside objects are read.
constexpr int kFollowingObjects = 8;
constexpr int kEmbeddingDepth = 3;
// How long the compositor may take to give the keyboard back to the field,
// and to one of our windows.
constexpr auto kKeyboardBack = 1500ms;
constexpr auto kKeyboardToUs = 1000ms;

// Waits until ready() or timeout has passed; whether it got ready.
QCoro::Task<bool> until(std::function<bool()> ready, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() >= timeout.count())
            co_return false;
        co_await QCoro::sleepFor(20ms);
    }
    co_return true;
}

// Hides a window of ours once the compositor has answered for its last frame.
// Qt 6.4's Wayland client frees a window's frame callback in two places with
// nothing between them: on its event thread as the compositor's answer comes,
// and as the window hides; hidden at that moment, the process aborted. The
// dictation's window hides in just that moment, about a frame after it
// showed, when the keyboard reaches it. The update asked for here comes once
// the answer is in, and the window hides as it comes, before it draws again;
// where no answer comes (a window the compositor does not show), it hides
// after a while all the same.
class HideOnUpdate : public QObject {
public:
    explicit HideOnUpdate(QWindow *window) : QObject(window)
    {
        window->installEventFilter(this);
        window->requestUpdate();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        if (auto *window = qobject_cast<QWindow *>(watched))
            window->hide();
        return true;
    }
};

constexpr auto kFrameAnswer = 100ms;

// Takes a plain pointer, and what it awaits holds only references: GCC 12
// can destroy twice a temporary made in the expression that awaits a
// coroutine (a QPointer built for the call corrupted the heap so).
QCoro::Task<void> hideAfterItsFrame(QWindow *shown)
{
    const QPointer<QWindow> window(shown);
    if (!window || !window->isVisible())
        co_return;
    const QPointer<HideOnUpdate> watch(new HideOnUpdate(window));
    co_await until([&window] { return !window || !window->isVisible(); }, kFrameAnswer);
    if (window)
        window->hide();
    delete watch.data();
}

QString textThroughObjects(const AccessibleElement &element, int depth)
{
    const QString raw = element.text().value_or(QString());
    if (depth <= 0)
        return raw;
    return TextUnits::throughObjects(element.offsetUnit(), raw, 0, [&](int offset) -> std::optional<QString> {
        const std::optional<AccessibleElement> inner = element.embeddedObject(offset);
        return inner ? std::optional<QString>(textThroughObjects(*inner, depth - 1)) : std::nullopt;
    });
}

// An editable block of a browser keeps each line after the first in an object
// of its own, and reports a caret on such a line at that object's U+FFFC:
// the object that holds the caret.
std::optional<AccessibleElement> objectAtCaret(const AccessibleElement &element, int &caret)
{
    const std::optional<int> offset = element.caretOffset();
    if (!offset || *offset < 0 || element.text(*offset, *offset + 1) != QString(QChar(TextUnits::kObjectReplacement)))
        return std::nullopt;
    std::optional<AccessibleElement> inner = element.embeddedObject(*offset);
    if (!inner || !inner->offersText())
        return std::nullopt;
    const std::optional<int> innerCaret = inner->caretOffset();
    if (!innerCaret || *innerCaret < 0)
        return std::nullopt;
    caret = *offset;
    return inner;
}

// The readable object with the caret inside element, through objects inside
// objects (element itself where there is none); caret: the caret's offset in
// element where it is in an object inside it.
AccessibleElement innermostAtCaret(AccessibleElement element, std::optional<int> &caret)
{
    int at = 0;
    for (int depth = 0; depth < kEmbeddingDepth; ++depth) {
        std::optional<AccessibleElement> inner = objectAtCaret(element, at);
        if (!inner || !FocusedField::isReadableField(*inner))
            break;
        if (depth == 0)
            caret = at;
        element = std::move(*inner);
    }
    return element;
}

} // namespace

std::shared_ptr<FocusedField> FocusedField::now()
{
    std::optional<AccessibleElement> element;
    if (AccessibilityHelper::isTrusted())
        if (std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement())
            element = AccessibleElementHelper::findTextField(*focused).value_or(*focused);
    std::optional<std::uint32_t> window;
    if (X11Display *x11 = X11Display::session())
        window = x11->inputFocus();
    return std::make_shared<FocusedField>(std::move(element), window);
}

std::shared_ptr<FocusedField> FocusedField::forElement(AccessibleElement element)
{
    std::optional<std::uint32_t> window;
    if (X11Display *x11 = X11Display::session())
        window = x11->inputFocus();
    return std::make_shared<FocusedField>(std::move(element), window);
}

bool FocusedField::isReadableField(const AccessibleElement &element)
{
    // Only a text field is read back: the page of a browser whose content is
    // not on the bus has a Text interface too, which shows nothing of what a
    // paste puts into its fields. A read-only field is one, and shows that
    // nothing went in.
    if (element.isPasswordField() || !element.offersText())
        return false;
    return element.isTerminal() || element.isTextField() || element.hasState(AccessibleElement::StateEditable);
}

FocusedField::FocusedField(std::optional<AccessibleElement> element, std::optional<std::uint32_t> window)
    : m_element(std::move(element)), m_window(window),
      m_wayland(QGuiApplication::platformName() == QLatin1String("wayland"))
{
    if (m_element) {
        m_pid = m_element->processId();
        // A busy application's late answer would make its field look
        // unreadable, or leave it as the block around the line with the caret.
        const std::optional<AccessibleElement> field =
            AccessibilityBus::shared().patiently(m_element->service(), [&]() -> std::optional<AccessibleElement> {
                m_outerCaret.reset();
                if (!isReadableField(*m_element))
                    return std::nullopt;
                return innermostAtCaret(*m_element, m_outerCaret);
            });
        m_readable = field.has_value();
        if (field && *field != *m_element) {
            m_focusElement = m_element;
            m_element = *field;
        }
        m_terminal = m_element->isTerminal();
        const std::optional<quint64> states = m_element->states();
        m_singleLine = states && (*states & (quint64(1) << kStateSingleLine));
        // A paragraph of a document, a line of an editable block: its
        // container is editable too.
        if (m_readable)
            noteFlowPlace();
    }
    // A terminal that is not on the bus is known by its window.
    if (!m_terminal && !m_readable && m_window)
        m_terminal = isTerminalWindow(*m_window);
}

FocusedField::~FocusedField() = default;

std::optional<QRect> FocusedField::area() const
{
    if (m_element)
        if (std::optional<QRect> extents = m_element->extents(); extents && !extents->isEmpty())
            return extents;
    if (X11Display *x11 = X11Display::session(); x11 && m_window)
        return x11->frameOf(*m_window);
    return std::nullopt;
}

std::optional<int> FocusedField::characterCount()
{
    return m_readable ? m_element->characterCount() : std::nullopt;
}

std::optional<TextRange> FocusedField::selection()
{
    return m_readable ? m_element->selection() : std::nullopt;
}

std::optional<QString> FocusedField::text(int start, int end)
{
    return m_readable ? m_element->text(start, end) : std::nullopt;
}

std::optional<QString> FocusedField::embeddedText(int offset)
{
    if (!m_readable)
        return std::nullopt;
    const std::optional<AccessibleElement> inner = m_element->embeddedObject(offset);
    if (!inner)
        return std::nullopt;
    return textThroughObjects(*inner, kEmbeddingDepth);
}

std::optional<QString> FocusedField::followingText()
{
    if (!m_readable || !m_flow)
        return std::nullopt;
    const std::optional<AccessibleElement> parent = m_element->parent();
    const std::optional<int> index = m_element->indexInParent();
    if (!parent || !index)
        return std::nullopt;
    const QList<AccessibleElement> siblings = parent->children();
    QStringList lines;
    for (qsizetype i = *index + 1; i < siblings.size() && lines.size() < kFollowingObjects; ++i)
        if (siblings[i].offersText())
            lines.append(textThroughObjects(siblings[i], kEmbeddingDepth));
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

bool FocusedField::moveToCaret()
{
    if (!m_readable)
        return false;
    // The object with the caret: inside the focused block (or inside this
    // field, where its lines became objects), or in a flow the paragraph
    // that has the focus now; read patiently, as a busy application's late
    // answer would leave the field where it was, or on the block around the
    // line.
    struct Moved {
        AccessibleElement element;
        bool fromFocused = false; // the field it moves from has the focus
    };
    const std::optional<Moved> moved =
        AccessibilityBus::shared().patiently(m_element->service(), [&]() -> std::optional<Moved> {
            std::optional<AccessibleElement> found = m_focusElement ? m_focusElement : m_element;
            if (m_flow && !m_focusElement)
                if (std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement();
                    focused && focused->service() == m_element->service())
                    found = AccessibleElementHelper::findTextField(*focused).value_or(*focused);
            if (!found || !isReadableField(*found))
                return std::nullopt;
            std::optional<int> caret;
            const AccessibleElement inner = innermostAtCaret(*found, caret);
            if (inner == *m_element)
                return std::nullopt;
            return Moved{inner, !m_focusElement && m_element->hasState(AccessibleElement::StateFocused)};
        });
    if (!moved)
        return false;
    if (moved->fromFocused)
        m_focusElement = m_element;
    m_element = moved->element;
    noteFlowPlace();
    return true;
}

void FocusedField::noteFlowPlace()
{
    // A late answer would take a paragraph of a document for a field of its own.
    AccessibilityBus::shared().patiently(m_element->service(), [&] {
        m_flowParent = m_element->parent();
        m_flow = m_flowParent && m_flowParent->hasState(AccessibleElement::StateEditable);
        m_flowPlace = m_flow ? m_element->indexInParent() : std::nullopt;
        return m_flow;
    });
}

bool FocusedField::backToPlace()
{
    if (!m_readable || !m_flow || !m_flowParent || !m_flowPlace || m_element->indexInParent() == m_flowPlace)
        return false;
    // LibreOffice keeps a paragraph's object with the end of the paragraph
    // where a line break split it early, and makes a new one for its start.
    const QList<AccessibleElement> siblings = m_flowParent->children();
    if (*m_flowPlace < 0 || *m_flowPlace >= siblings.size() || !siblings[*m_flowPlace].offersText())
        return false;
    m_element = siblings[*m_flowPlace];
    return true;
}

int FocusedField::placeOf(int location)
{
    // The caret that was read from the focused element is the inner object's own caret.
    if (m_outerCaret && location == *m_outerCaret)
        if (const std::optional<int> caret = m_element->caretOffset(); caret && *caret >= 0)
            return *caret;
    return location;
}

void FocusedField::readPatiently(const std::function<void()> &read)
{
    if (m_element)
        AccessibilityBus::shared().patiently(m_element->service(), [&] {
            read();
            return true;
        });
    else
        read();
}

OffsetUnit FocusedField::guessedUnit()
{
    return m_element ? m_element->offsetUnit() : OffsetUnit::Utf16;
}

bool FocusedField::offersEditableText()
{
    return m_readable && m_element->offersEditableText() && m_element->hasState(AccessibleElement::StateEditable);
}

void FocusedField::insertText(int position, const QString &text)
{
    if (m_readable)
        m_element->insertText(position, text);
}

void FocusedField::deleteText(int start, int end)
{
    if (m_readable)
        m_element->deleteText(start, end);
}

void FocusedField::select(TextRange range)
{
    if (!m_readable)
        return;
    // Without waiting for the application's answer where only the caret moves.
    if (range.length == 0)
        m_element->moveCaret(range.location);
    else
        m_element->setSelection(range);
}

bool FocusedField::kindIsKnown()
{
    // Off the bus, only X11 names the window's kind (its class).
    return m_element || X11Display::session();
}

bool FocusedField::keysReach()
{
    const std::optional<AccessibleElement> &focused = m_focusElement ? m_focusElement : m_element;
    if (focused && m_readable && !focused->hasState(AccessibleElement::StateFocused))
        return false;
    X11Display *x11 = X11Display::session();
    if (!x11) {
        // No window to compare (Wayland): none of ours has the keyboard, and
        // the focused field itself says it has; a window that is not on the
        // bus has it when no field on the bus does.
        if (QGuiApplication::focusWindow())
            return false;
        if (focused)
            return focused->hasState(AccessibleElement::StateFocused);
        return !AccessibleElementHelper::focusedElement();
    }
    const std::optional<std::uint32_t> focus = x11->inputFocus();
    if (!focus)
        return false;
    if (m_window && *focus == *m_window)
        return true;
    return m_pid && x11->processOfWindow(*focus) == m_pid;
}

QCoro::Task<bool> FocusedField::focusForKeys()
{
    if (!m_wayland || keysReach())
        co_return keysReach();
    // The compositor gave one of our windows the keyboard (the dictation's
    // as it showed): it hides, and the keyboard goes back to the field.
    if (QWindow *ours = QGuiApplication::focusWindow()) {
        if (!m_hidden.contains(QPointer<QWindow>(ours)))
            m_hidden.append(QPointer<QWindow>(ours));
        co_await hideAfterItsFrame(ours);
    }
    co_return co_await until([this] { return keysReach(); }, kKeyboardBack);
}

bool FocusedField::canPaste()
{
    if (!m_wayland)
        return ClipboardTextInsertion::isAvailable();
    if (!WaylandClipboard::isAvailable()) {
        RemoteDesktopKeyboard::shared().requestAccess();
        return false;
    }
    return true;
}

WaylandClipboard &FocusedField::waylandClipboard()
{
    if (!m_waylandClipboard)
        m_waylandClipboard = std::make_unique<WaylandClipboard>();
    return *m_waylandClipboard;
}

QCoro::Task<void> FocusedField::prepareToPaste(const QString &text)
{
    if (!m_wayland)
        co_return;
    // The clipboard changes only for the window with the keyboard: a window
    // of ours comes back (the one moved aside for an earlier piece of an
    // answer), or shows anew (the dictation's, where the compositor kept the
    // keyboard in the field as it showed), for the moment it takes.
    if (!WaylandClipboard::canChangeNow()) {
        QList<QPointer<QWindow>> windows = m_hidden;
        if (windows.isEmpty()) {
            for (QWindow *window : QGuiApplication::topLevelWindows())
                if (window->isVisible() && (window->flags() & Qt::Tool) == Qt::Tool)
                    windows.append(QPointer<QWindow>(window));
            for (const QPointer<QWindow> &window : windows)
                co_await hideAfterItsFrame(window.data());
        }
        for (const QPointer<QWindow> &window : windows)
            if (window)
                window->show();
        co_await until([] { return WaylandClipboard::canChangeNow(); }, kKeyboardToUs);
    }
    waylandClipboard().stage(text);
}

ClipboardTextInsertion &FocusedField::clipboard()
{
    // The text comes adapted to the field already.
    if (!m_clipboard)
        m_clipboard = std::make_unique<ClipboardTextInsertion>(TerminalCheck::none);
    return *m_clipboard;
}

QCoro::Task<bool> FocusedField::paste(const QString &text)
{
    if (m_wayland) {
        WaylandClipboard &wayland = waylandClipboard();
        if (!wayland.isStaged() && !wayland.stage(text))
            co_return false;
        m_restoreDue = true;
        // A terminal, and a window that may be one, get a terminal's paste
        // key (elsewhere a plain paste, or nothing), never Ctrl+V.
        const bool terminalKey = m_terminal || !kindIsKnown();
        const KeyChord chord = terminalKey ? KeyChord{'v', KeyModifiers(KeyModifier::Control) | KeyModifier::Shift}
                                           : KeyChord{'v', KeyModifier::Control};
        co_await wayland.paste(chord);
        // Handed over once the key went out: the application's read of the
        // clipboard may come late on Wayland, and what the field shows decides.
        co_return true;
    }
    ClipboardTextInsertion &strategy = clipboard();
    if (!m_saved) {
        strategy.saveClipboard();
        m_saved = true;
    }
    co_return co_await strategy.pasteTaken(text);
}

bool FocusedField::canType(QStringView text)
{
    if (m_wayland) {
        if (!RemoteDesktopKeyboard::shared().isReady()) {
            RemoteDesktopKeyboard::shared().requestAccess();
            return false;
        }
        // The portal's keys type only what the layout has keys for.
        const WaylandKeymap *keymap = WaylandKeymap::shared();
        return keymap && keymap->typesAll(text);
    }
    if (KeyPressTextInsertion::isAvailable())
        return true;
    // Without X11 keys go through the desktop portal's keyboard, which the
    // user allows once: the first time the desktop asks, and this text is
    // kept in the window meanwhile.
    if (!X11Display::isX11Session())
        RemoteDesktopKeyboard::shared().requestAccess();
    return false;
}

QCoro::Task<void> FocusedField::type(const QString &text)
{
    if (!m_keys)
        m_keys = std::make_unique<KeyPressTextInsertion>(std::chrono::microseconds(1000),
                                                         TerminalCheck::none);
    m_keys->insert(text);
    co_await m_keys->finished();
}

void FocusedField::restoreClipboard()
{
    if (m_wayland)
        m_restoreDue = m_waylandClipboard && m_waylandClipboard->hasSavedContents();
    else if (m_clipboard)
        m_clipboard->restoreClipboard();
}

void FocusedField::keepOnClipboard(const QString &text)
{
    if (m_wayland)
        m_keepDue = text;
    else
        clipboard().keepText(text);
}

QCoro::Task<void> FocusedField::writeEnded(bool landed)
{
    if (!m_wayland)
        co_return;
    const bool clipboardDue = m_keepDue || (m_restoreDue && m_waylandClipboard);
    QList<QPointer<QWindow>> hidden = std::exchange(m_hidden, {});
    if (!clipboardDue && landed)
        co_return;
    // The windows moved aside come back where the text did not land (they
    // say so); the clipboard changes while one of ours has the keyboard.
    for (const QPointer<QWindow> &window : hidden)
        if (window)
            window->show();
    const bool ours = WaylandClipboard::canChangeNow() || !hidden.isEmpty();
    // Awaited in a statement of its own, never inside a condition (GCC 12
    // can skip what follows an await there).
    bool clipboardNow = false;
    if (clipboardDue && ours)
        clipboardNow = co_await until([] { return WaylandClipboard::canChangeNow(); }, kKeyboardToUs);
    if (clipboardNow) {
        if (m_keepDue)
            waylandClipboard().keep(*m_keepDue);
        else
            m_waylandClipboard->restore();
        m_keepDue.reset();
        m_restoreDue = false;
    }
    // Landed: the field gets the keyboard back.
    if (landed)
        for (const QPointer<QWindow> &window : hidden)
            co_await hideAfterItsFrame(window.data());
}

} // namespace velmora

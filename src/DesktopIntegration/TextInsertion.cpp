#include "DesktopIntegration/TextInsertion.h"

#include "DesktopIntegration/AccessibilityHelper.h"
#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/EditQueue.h"
#include "DesktopIntegration/GlobalKeyListener.h"
#include "DesktopIntegration/Notification.h"
#include "DesktopIntegration/RemoteDesktopKeyboard.h"
#include "DesktopIntegration/SyntheticKeyboard.h"
#include "DesktopIntegration/X11Display.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWindow>

#include <QCoro/QCoroTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

using namespace std::chrono_literals;

namespace velmora {

QCoro::Task<void> TextInsertionProtocol::finished()
{
    co_return;
}

QString textForTarget(const QString &text, bool targetIsTerminal)
{
    if (!targetIsTerminal)
        return text;
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}\\x{85}]"));
    QString flat = text;
    flat.replace(lineBreaks, QStringLiteral(" "));
    return flat;
}

namespace {

// X window classes of terminal emulators, lower-case.
bool isTerminalClass(const QString &windowClass)
{
    static const QStringList names = {
        QStringLiteral("terminal"), QStringLiteral("xterm"),   QStringLiteral("konsole"), QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),     QStringLiteral("alacritty"), QStringLiteral("kitty"), QStringLiteral("tilix"),
        QStringLiteral("terminator"), QStringLiteral("st-256color"), QStringLiteral("wezterm"), QStringLiteral("foot"),
        QStringLiteral("guake"),    QStringLiteral("yakuake"), QStringLiteral("terminology"), QStringLiteral("sakura"),
    };
    const QString lower = windowClass.toLower();
    for (const QString &name : names)
        if (lower.contains(name))
            return true;
    return false;
}

QString windowClass(std::optional<std::uint32_t> window)
{
    X11Display *x11 = X11Display::shared();
    if (!x11)
        return {};
    xcb_connection_t *c = x11->connection();
    for (int depth = 0; window && depth < 16; ++depth) {
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            c, xcb_get_property(c, 0, *window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        if (property) {
            const int length = xcb_get_property_value_length(property);
            QString windowClass = QString::fromLatin1(static_cast<const char *>(xcb_get_property_value(property)), length);
            std::free(property);
            if (length > 0)
                return windowClass.replace(QChar(0), QChar(u' '));
        }
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, *window), nullptr);
        if (!tree)
            break;
        const std::uint32_t parent = tree->parent;
        std::free(tree);
        if (parent == XCB_NONE || parent == x11->root())
            break;
        window = parent;
    }
    return {};
}

// The number of element units of the last grapheme cluster of text.
int lastCharacterUnits(const AccessibleElement &element, const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype start = finder.toPreviousBoundary();
    return element.lengthOf(QStringView(text).sliced(start < 0 ? 0 : start));
}

// Tells when another application reads the clipboard's data from us: on X11
// the target asks the owner (this process) for it when it handles the paste.
class ClipboardPulls : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static ClipboardPulls &shared()
    {
        static ClipboardPulls *pulls = new ClipboardPulls;
        return *pulls;
    }

    // Brings Qt's idea of the server time up to now. Qt sets the clipboard with
    // the time of the last event it handled, and the server ignores an owner
    // older than the current one: a process that saw no recent event (the user
    // works in another application) would fail to take the clipboard. Qt reads
    // the time from every property change of its windows, so one is made.
    QCoro::Task<void> refreshServerTime()
    {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            co_return;
        if (!m_stampWindow) {
            m_stampWindow = std::make_unique<QWindow>();
            m_stampWindow->create();
        }
        xcb_connection_t *c = x11->connection();
        xcb_change_property(c, XCB_PROP_MODE_APPEND, std::uint32_t(m_stampWindow->winId()), m_stampAtom,
                            XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c);
        co_await m_timeRefreshed.wait(std::chrono::milliseconds(500));
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (m_stampWindow && notify->atom == m_stampAtom && notify->window == std::uint32_t(m_stampWindow->winId()))
                QTimer::singleShot(0, this, [this] { m_timeRefreshed.notifyAll(); });
            return false;
        }
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            return false;
        // A target asks for the text in the forms it knows, one after the other
        // until one is answered (GTK: its own buffer format, then
        // text/plain;charset=utf-8, then UTF8_STRING, ...), all at once. The
        // paste is over once such requests have stopped coming.
        auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
        if (request->selection == m_clipboard && m_textTargets.contains(request->target)) {
            m_quiet.start();
            if (m_waiting)
                m_pasteReaders.insert(request->requestor);
            if (m_pasteReaders.contains(request->requestor))
                m_sinceReaderRead.start();
        }
        return false;
    }

    // Resolves once a target has read the clipboard's data from us since the
    // call: a read from before (another application, a clipboard manager
    // that reads each new text) says nothing of this paste, and counting it
    // would end the wait before a slow target has read.
    QCoro::Task<bool> pulled(std::chrono::milliseconds timeout)
    {
        m_quiet.stop();
        m_pasteReaders.clear();
        m_sinceReaderRead.invalidate();
        m_sincePaste.start();
        m_waiting = true;
        const bool taken = co_await m_pulled.wait(timeout);
        m_waiting = false;
        co_return taken;
    }

    // Resolves once the windows that read the last paste's text have not asked
    // for it again for quiet, or cap after its Ctrl+V. A target may read the
    // text of one paste more than once (a browser does, on a loaded machine
    // hundreds of milliseconds apart), and would paste whatever the clipboard
    // holds by then. Other readers (a clipboard manager, a poll) have no say:
    // they would keep the user's clipboard away for as long as they read.
    QCoro::Task<void> pasteReadersQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds cap)
    {
        for (;;) {
            if (!m_sinceReaderRead.isValid())
                co_return;
            const qint64 left =
                std::min(quiet.count() - m_sinceReaderRead.elapsed(), cap.count() - m_sincePaste.elapsed());
            if (left <= 0)
                co_return;
            co_await QCoro::sleepFor(std::chrono::milliseconds(left));
        }
    }

    // Puts text or saved contents on the clipboard for an insertion. Any
    // other change after the last such write (a copy in a Velmora window,
    // another application taking the clipboard) is newer than what the
    // insertions saved, and a restore leaves it.
    void write(QMimeData *data)
    {
        m_writing = true;
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        m_writing = false;
        m_changedSinceWrite = false;
    }
    void writeText(const QString &text)
    {
        auto *data = new QMimeData;
        data->setText(text);
        write(data);
    }
    bool changedSinceLastWrite() const { return m_changedSinceWrite; }

private:
    ClipboardPulls()
    {
        // Qt tells of its own process's writes as it makes them.
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard && !m_writing)
                m_changedSinceWrite = true;
        });
        if (X11Display *x11 = X11Display::shared()) {
            m_clipboard = x11->atom("CLIPBOARD");
            for (const char *name : {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT", "text/plain",
                                     "text/plain;charset=utf-8", "text/plain;charset=UTF-8"})
                m_textTargets.insert(x11->atom(name));
            m_stampAtom = x11->atom("_VELMORA_SERVER_TIME");
        }
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(150);
        connect(&m_quiet, &QTimer::timeout, this, [this] { m_pulled.notifyAll(); });
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool m_writing = false;
    bool m_changedSinceWrite = false;
    std::uint32_t m_clipboard = 0;
    QSet<std::uint32_t> m_textTargets;
    std::uint32_t m_stampAtom = 0;
    std::unique_ptr<QWindow> m_stampWindow;
    QTimer m_quiet;
    // The windows that read the text while a paste waited for its read, and
    // the times since their last read and since the paste's Ctrl+V.
    bool m_waiting = false;
    QSet<std::uint32_t> m_pasteReaders;
    QElapsedTimer m_sinceReaderRead;
    QElapsedTimer m_sincePaste;
    Notification m_pulled;
    Notification m_timeRefreshed;
};

// How long a paste may take before the next edit goes ahead without it.
constexpr auto kPullTimeout = 3000ms;
// How long the target of the last paste must have left its text unread before
// the user's clipboard comes back, and how long after Ctrl+V it comes back at
// the latest.
constexpr auto kRestoreQuiet = 1000ms;
constexpr auto kRestoreCap = 3000ms;
// How long synthesized keys wait for the user to let go of the modifiers.
constexpr auto kModifierReleaseWait = 1000ms;

// Synthesized keys go out with whatever modifiers the user still holds: a
// paste would reach the application as Ctrl+Alt+V (no paste), typed letters
// as Alt+letter (a menu's mnemonic). The shortcut that finished a dictation
// is often still down when its text is ready.
QCoro::Task<void> untilModifiersReleased()
{
    const GlobalKeyListener &keys = GlobalKeyListener::shared();
    const QDeadlineTimer deadline(kModifierReleaseWait);
    while (keys.heldModifiers() && !deadline.hasExpired())
        co_await QCoro::sleepFor(10ms);
}

QCoro::Task<void> pressBackspace(std::chrono::milliseconds hold)
{
    SyntheticKeyboard *keyboard = SyntheticKeyboard::shared();
    if (!keyboard)
        co_return;
    co_await untilModifiersReleased();
    const std::optional<SyntheticKeyboard::HeldKey> key = keyboard->keyDown(Keysym::BackSpace);
    if (!key)
        co_return;
    co_await QCoro::sleepFor(hold);
    keyboard->keyUp(*key);
}

// Every clipboard insertion of the process pastes and restores through this
// one queue: a dictation's restore must not replace an inline answer's text
// before its target read it, nor an answer's paste come between a
// dictation's and its target's read.
std::shared_ptr<EditQueue> clipboardEdits()
{
    static auto *edits = new std::shared_ptr<EditQueue>(EditQueue::create());
    return *edits;
}

std::optional<ClipboardTextInsertion::SavedContents> clipboardContents()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return std::nullopt;
    ClipboardTextInsertion::SavedContents saved;
    for (const QString &format : data->formats()) {
        const QByteArray bytes = data->data(format);
        if (!bytes.isNull())
            saved.append({format, bytes});
    }
    return saved;
}

} // namespace

bool focusedTargetIsTerminal()
{
    if (AccessibilityHelper::isTrusted())
        if (std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement())
            if (focused->isTerminal())
                return true;
    X11Display *x11 = X11Display::shared();
    return x11 && isTerminalClass(windowClass(x11->inputFocus()));
}

bool isTerminalWindow(std::uint32_t window)
{
    return isTerminalClass(windowClass(window));
}

// AccessibleTextInsertion

AccessibleTextInsertion::AccessibleTextInsertion(AccessibleElement element)
    : m_element(std::move(element)), m_terminal(m_element.isTerminal())
{
}

void AccessibleTextInsertion::insert(const QString &text)
{
    AccessibleElementHelper::replaceSelection(textForTarget(text, m_terminal), m_element);
}

QCoro::Task<void> AccessibleTextInsertion::deleteBackward()
{
    const std::optional<int> caret = m_element.caretOffset();
    if (!caret || *caret <= 0)
        co_return;
    const int from = std::max(0, *caret - 16);
    const std::optional<QString> before = m_element.text(from, *caret);
    const int units = before ? lastCharacterUnits(m_element, *before) : 1;
    m_element.deleteText(*caret - std::max(units, 1), *caret);
}

// ClipboardTextInsertion

struct ClipboardTextInsertion::Queue {
    std::optional<bool> terminal;
    // Whether the target took the last paste queued, once it ran.
    std::shared_ptr<bool> lastTaken;
    // The number of the last step queued, on clipboardEdits().
    quint64 lastStep = 0;

    quint64 push(EditQueue::Step step) { return lastStep = clipboardEdits()->push(std::move(step)); }
};

ClipboardTextInsertion::ClipboardTextInsertion(TerminalCheck check) : m_queue(std::make_shared<Queue>())
{
    if (check == TerminalCheck::none)
        m_queue->terminal = false;
    if (isAvailable())
        ClipboardPulls::shared();
}

ClipboardTextInsertion::~ClipboardTextInsertion() = default;

bool ClipboardTextInsertion::isAvailable()
{
    return SyntheticKeyboard::shared() && QGuiApplication::platformName() == QLatin1String("xcb");
}

void ClipboardTextInsertion::insert(const QString &text)
{
    if (!m_queue->terminal)
        m_queue->terminal = focusedTargetIsTerminal();
    const QString pasted = textForTarget(text, *m_queue->terminal);
    auto taken = std::make_shared<bool>(false);
    m_queue->lastTaken = taken;
    m_queue->push([pasted, taken]() -> QCoro::Task<void> {
        co_await ClipboardPulls::shared().refreshServerTime();
        co_await untilModifiersReleased();
        ClipboardPulls::shared().writeText(pasted);
        SyntheticKeyboard *keyboard = SyntheticKeyboard::shared();
        if (keyboard && keyboard->tap(KeyChord{'v', KeyModifier::Control})) {
            // The target pulls the text when it handles Ctrl+V; only then may the
            // clipboard change again.
            *taken = co_await ClipboardPulls::shared().pulled(kPullTimeout);
        }
    });
}

QCoro::Task<bool> ClipboardTextInsertion::pasteTaken(const QString &text)
{
    insert(text);
    const std::shared_ptr<bool> taken = m_queue->lastTaken;
    const quint64 step = m_queue->lastStep;
    co_await clipboardEdits()->waitFor(step);
    co_return *taken;
}

void ClipboardTextInsertion::keepText(const QString &text)
{
    m_saved.reset();
    m_queue->push([text]() -> QCoro::Task<void> {
        co_await ClipboardPulls::shared().refreshServerTime();
        ClipboardPulls::shared().writeText(text);
    });
}

QCoro::Task<void> ClipboardTextInsertion::deleteBackward()
{
    const quint64 step = m_queue->push([] { return pressBackspace(5ms); });
    co_await clipboardEdits()->waitFor(step);
}

QCoro::Task<void> ClipboardTextInsertion::finished()
{
    const quint64 step = m_queue->lastStep;
    co_await clipboardEdits()->waitFor(step);
}

void ClipboardTextInsertion::saveClipboard()
{
    // Read in turn, after what is queued before: another insertion's paste
    // still waiting for its restore holds text of ours, not the user's.
    auto saved = std::make_shared<std::optional<SavedContents>>();
    m_saved = saved;
    m_queue->push([saved]() -> QCoro::Task<void> {
        *saved = clipboardContents();
        co_return;
    });
}

const std::optional<ClipboardTextInsertion::SavedContents> &ClipboardTextInsertion::savedContents() const
{
    static const std::optional<SavedContents> none;
    return m_saved ? *m_saved : none;
}

void ClipboardTextInsertion::restoreClipboard()
{
    if (!m_saved)
        return;
    std::shared_ptr<std::optional<SavedContents>> saved = std::exchange(m_saved, nullptr);
    m_queue->push([saved]() -> QCoro::Task<void> {
        // Nothing readable was saved: the last pasted text stays.
        if (!*saved || (*saved)->isEmpty())
            co_return;
        co_await ClipboardPulls::shared().pasteReadersQuiet(kRestoreQuiet, kRestoreCap);
        co_await ClipboardPulls::shared().refreshServerTime();
        // The user copied something meanwhile, in another application or in
        // a Velmora window: that copy is newer than what was saved. The
        // server told Qt of another owner before it answered the refresh.
        if (!QGuiApplication::clipboard()->ownsClipboard() || ClipboardPulls::shared().changedSinceLastWrite())
            co_return;
        auto *data = new QMimeData;
        for (const auto &[format, bytes] : **saved)
            data->setData(format, bytes);
        ClipboardPulls::shared().write(data);
    });
}

// KeyPressTextInsertion

struct KeyPressTextInsertion::Queue {
    std::shared_ptr<EditQueue> edits = EditQueue::create();
    std::optional<bool> terminal;
};

KeyPressTextInsertion::KeyPressTextInsertion(std::chrono::microseconds delay, TerminalCheck check)
    : m_delay(delay), m_queue(std::make_shared<Queue>())
{
    if (check == TerminalCheck::none)
        m_queue->terminal = false;
}

KeyPressTextInsertion::~KeyPressTextInsertion() = default;

bool KeyPressTextInsertion::isAvailable()
{
    return SyntheticKeyboard::shared() != nullptr;
}

void KeyPressTextInsertion::insert(const QString &text)
{
    if (!m_queue->terminal)
        m_queue->terminal = focusedTargetIsTerminal();
    const QString typed = textForTarget(text, *m_queue->terminal);
    const std::chrono::microseconds delay = m_delay;
    m_queue->edits->push([typed, delay]() -> QCoro::Task<void> {
        SyntheticKeyboard *keyboard = SyntheticKeyboard::shared();
        if (!keyboard)
            co_return;
        co_await untilModifiersReleased();
        const QList<uint> scalars = typed.toUcs4();
        for (qsizetype i = 0; i < scalars.size(); ++i) {
            // A CR LF pair is one line break.
            if (scalars[i] == u'\r' && i + 1 < scalars.size() && scalars[i + 1] == u'\n')
                continue;
            const std::optional<SyntheticKeyboard::HeldKey> key = keyboard->keyDown(Keysym::fromUnicode(scalars[i]));
            if (!key)
                continue;
            co_await QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
            keyboard->keyUp(*key);
        }
    });
}

QCoro::Task<void> KeyPressTextInsertion::deleteBackward()
{
    std::shared_ptr<EditQueue> edits = m_queue->edits;
    const quint64 step = edits->push([] { return pressBackspace(10ms); });
    co_await edits->waitFor(step);
}

QCoro::Task<void> KeyPressTextInsertion::finished()
{
    std::shared_ptr<EditQueue> edits = m_queue->edits;
    co_await edits->waitIdle();
}

} // namespace velmora

#include "TextInsertion.moc"

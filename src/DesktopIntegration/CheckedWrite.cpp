#include "DesktopIntegration/CheckedWrite.h"

#include "DesktopIntegration/AccessibilityHelper.h"
#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/RemoteDesktopKeyboard.h"
#include "DesktopIntegration/TextInsertion.h"
#include "DesktopIntegration/X11Display.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <QCoro/QCoroTimer>

using namespace std::chrono_literals;

namespace velmora {

namespace {

constexpr auto kPollInterval = 10ms;

// Line breaks as one "\n", and the no-break space a page's editor makes of a
// typed space as a space: what toolkits report for what was written.
QString comparable(QString text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\r\\x{2028}\\x{2029}]"));
    text.replace(lineBreaks, QStringLiteral("\n"));
    text.replace(QChar(0x00a0), u' ');
    return text;
}

constexpr quint64 stateBit(unsigned state)
{
    return quint64(1) << state;
}

constexpr unsigned kStateSingleLine = 26;

} // namespace

bool landedNow(WriteTarget &target, const FieldState &before, const QString &text)
{
    const std::optional<int> count = target.length();
    if (!count)
        return false;
    const int length = target.lengthOf(text);
    // The field must have grown by the text: text that was already there
    // after the caret is no sign of a write.
    if (*count < before.count - before.selection.length + length)
        return false;
    const int start = before.selection.location;
    const std::optional<QString> there = target.text(start, start + length);
    return there && comparable(*there) == comparable(text);
}

QCoro::Task<bool> landedWithin(WriteTarget &target, FieldState before, QString text, std::chrono::milliseconds bound)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (landedNow(target, before, text))
            co_return true;
        if (clock.elapsed() >= bound.count())
            co_return false;
        co_await QCoro::sleepFor(kPollInterval);
    }
}

QCoro::Task<WriteReport> writeChecked(std::shared_ptr<WriteTarget> target, QString text, WriteOptions options)
{
    const QString written = target->adapted(text);
    WriteReport report;
    bool pasted = false;
    std::optional<FieldState> before = target->read();
    const auto done = [&](WriteOutcome outcome, WriteRoad road) {
        report.outcome = outcome;
        report.road = road;
    };

    if (before && target->canWriteAccessibly()) {
        report.tried.append(WriteRoad::accessibility);
        target->writeAccessibly(before->selection, written);
        if (co_await landedWithin(*target, *before, written, options.accessibleBound)) {
            done(WriteOutcome::landed, WriteRoad::accessibility);
        } else {
            // The write may have moved the caret without writing: the keys
            // go where the user left it.
            const std::optional<int> count = target->length();
            if (count && *count == before->count)
                target->select(before->selection);
            before = target->read();
        }
    }
    if (!report.road && target->keysReach()) {
        if (target->canPaste()) {
            report.tried.append(WriteRoad::paste);
            pasted = true;
            const bool taken = co_await target->paste(written);
            if (!before) {
                // Nothing can be read back: the paste is the last road.
                if (taken)
                    done(WriteOutcome::unchecked, WriteRoad::paste);
            } else if (taken && co_await landedWithin(*target, *before, written, options.keyBound)) {
                done(WriteOutcome::landed, WriteRoad::paste);
            } else {
                before = target->read();
            }
        }
        if (!report.road && target->canType() && target->keysReach()) {
            if (before) {
                report.tried.append(WriteRoad::typing);
                co_await target->type(written);
                if (co_await landedWithin(*target, *before, written, options.keyBound))
                    done(WriteOutcome::landed, WriteRoad::typing);
            } else if (!pasted) {
                // No clipboard to paste with (a session without X11): typed, unchecked.
                report.tried.append(WriteRoad::typing);
                co_await target->type(written);
                done(WriteOutcome::unchecked, WriteRoad::typing);
            }
        }
    }

    if (report.outcome == WriteOutcome::notLanded || options.keepTextOnClipboard)
        target->keepOnClipboard(text);
    else if (pasted)
        target->restoreClipboard();
    co_return report;
}

// FocusedField

std::shared_ptr<FocusedField> FocusedField::now()
{
    std::optional<AccessibleElement> element;
    if (AccessibilityHelper::isTrusted())
        if (std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement())
            element = AccessibleElementHelper::findTextField(*focused).value_or(*focused);
    std::optional<std::uint32_t> window;
    if (X11Display *x11 = X11Display::shared())
        window = x11->inputFocus();
    return std::make_shared<FocusedField>(std::move(element), window);
}

std::shared_ptr<FocusedField> FocusedField::forElement(AccessibleElement element)
{
    std::optional<std::uint32_t> window;
    if (X11Display *x11 = X11Display::shared())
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
    : m_element(std::move(element)), m_window(window)
{
    if (m_element) {
        m_pid = m_element->processId();
        m_readable = isReadableField(*m_element);
        const std::optional<quint64> states = m_element->states();
        m_flatten = m_element->isTerminal() || (states && (*states & stateBit(kStateSingleLine)));
    }
    if (!m_flatten && !m_readable && m_window)
        m_flatten = focusedTargetIsTerminal();
}

FocusedField::~FocusedField() = default;

std::optional<QRect> FocusedField::area() const
{
    if (m_element)
        if (std::optional<QRect> extents = m_element->extents(); extents && !extents->isEmpty())
            return extents;
    if (X11Display *x11 = X11Display::shared(); x11 && m_window)
        return x11->frameOf(*m_window);
    return std::nullopt;
}

std::optional<FieldState> FocusedField::read()
{
    if (!m_readable)
        return std::nullopt;
    const std::optional<int> count = m_element->characterCount();
    const std::optional<TextRange> selection = count ? m_element->selection() : std::nullopt;
    if (!count || !selection)
        return std::nullopt;
    const int location = std::clamp(selection->location, 0, *count);
    return FieldState{*count, TextRange{location, std::clamp(selection->length, 0, *count - location)}};
}

std::optional<int> FocusedField::length()
{
    return m_readable ? m_element->characterCount() : std::nullopt;
}

std::optional<QString> FocusedField::text(int start, int end)
{
    return m_readable ? m_element->text(start, end) : std::nullopt;
}

int FocusedField::lengthOf(QStringView text)
{
    return m_element ? m_element->lengthOf(text) : int(text.size());
}

QString FocusedField::adapted(const QString &text)
{
    return textForTarget(text, m_flatten);
}

bool FocusedField::canWriteAccessibly()
{
    return m_readable && m_element->offersEditableText() && m_element->hasState(AccessibleElement::StateEditable);
}

void FocusedField::writeAccessibly(TextRange range, const QString &text)
{
    // The range is what the field held a moment ago: no need to ask again.
    if (range.length > 0)
        m_element->deleteText(range.location, range.location + range.length);
    m_element->insertText(range.location, text);
    m_element->moveCaret(range.location + m_element->lengthOf(text));
}

void FocusedField::select(TextRange range)
{
    if (m_readable)
        m_element->setSelection(range);
}

bool FocusedField::keysReach()
{
    if (m_element && m_readable && !m_element->hasState(AccessibleElement::StateFocused))
        return false;
    X11Display *x11 = X11Display::shared();
    if (!x11)
        // No window to compare (Wayland): the focused field itself says it.
        return m_element && m_readable;
    const std::optional<std::uint32_t> focus = x11->inputFocus();
    if (!focus)
        return false;
    if (m_window && *focus == *m_window)
        return true;
    return m_pid && x11->processOfWindow(*focus) == m_pid;
}

bool FocusedField::canPaste()
{
    return ClipboardTextInsertion::isAvailable();
}

ClipboardTextInsertion &FocusedField::clipboard()
{
    if (!m_clipboard)
        m_clipboard = std::make_unique<ClipboardTextInsertion>();
    return *m_clipboard;
}

QCoro::Task<bool> FocusedField::paste(const QString &text)
{
    ClipboardTextInsertion &strategy = clipboard();
    if (!m_saved) {
        strategy.saveClipboard();
        m_saved = true;
    }
    co_return co_await strategy.pasteTaken(text);
}

bool FocusedField::canType()
{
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
        m_keys = std::make_unique<KeyPressTextInsertion>(std::chrono::microseconds(1000));
    m_keys->insert(text);
    co_await m_keys->finished();
}

void FocusedField::restoreClipboard()
{
    if (m_clipboard)
        m_clipboard->restoreClipboard();
}

void FocusedField::keepOnClipboard(const QString &text)
{
    clipboard().keepText(text);
}

// StreamedWrite

std::shared_ptr<StreamedWrite> StreamedWrite::create(std::shared_ptr<WriteTarget> target, int location,
                                                     WriteOptions options)
{
    return std::shared_ptr<StreamedWrite>(new StreamedWrite(std::move(target), location, options));
}

StreamedWrite::StreamedWrite(std::shared_ptr<WriteTarget> target, int location, WriteOptions options)
    : m_target(std::move(target)), m_options(options), m_position(location), m_checkedAt(location)
{
    const std::optional<FieldState> state = m_target->read();
    m_checkedCount = state ? state->count : 0;
    if (state && m_target->canWriteAccessibly()) {
        m_road = WriteRoad::accessibility;
        m_tried.append(WriteRoad::accessibility);
    } else {
        fallBack();
    }
}

void StreamedWrite::fallBack()
{
    const std::optional<WriteRoad> from = m_road;
    m_road.reset();
    const bool keys = m_target->keysReach();
    if (keys && (!from || *from == WriteRoad::accessibility) && m_target->canPaste())
        m_road = WriteRoad::paste;
    else if (keys && from != WriteRoad::typing && m_target->canType())
        m_road = WriteRoad::typing;
    if (m_road)
        m_tried.append(*m_road);
}

void StreamedWrite::append(const QString &piece)
{
    if (piece.isEmpty())
        return;
    m_pending += m_target->adapted(piece);
    if (!m_pumping)
        pump();
}

QCoro::Task<bool> StreamedWrite::checkSinceLastCheck(std::chrono::milliseconds bound)
{
    const FieldState before{m_checkedCount, TextRange{m_checkedAt, 0}};
    const QString written = m_sinceCheck;
    const bool ok = co_await landedWithin(*m_target, before, written, bound);
    m_checkedOnce = true;
    m_sinceCheckClock.start();
    if (ok) {
        m_checkedCount += m_target->lengthOf(written);
        m_checkedAt += m_target->lengthOf(written);
        m_sinceCheck.remove(0, written.size());
    }
    co_return ok;
}

QCoro::Task<void> StreamedWrite::pump()
{
    std::shared_ptr<StreamedWrite> self = shared_from_this();
    m_pumping = true;
    while (!m_pending.isEmpty()) {
        QString batch = std::exchange(m_pending, QString());
        if (m_road == WriteRoad::accessibility) {
            m_target->writeAccessibly(TextRange{m_position, 0}, batch);
            m_position += m_target->lengthOf(batch);
            m_sinceCheck += batch;
            if (m_checkedOnce && m_sinceCheckClock.elapsed() < checkInterval.count())
                continue;
            if (co_await checkSinceLastCheck(m_options.accessibleBound))
                continue;
            // Nothing written since the last good check is there: it goes by keys.
            m_pending = std::exchange(m_sinceCheck, QString()) + m_pending;
            m_position = m_checkedAt;
            m_target->select(TextRange{m_position, 0});
            fallBack();
            continue;
        }
        if (!m_road || !m_target->keysReach()) {
            // The keyboard went elsewhere (or nothing can write): keep the rest.
            m_unwritten += batch + std::exchange(m_pending, QString());
            m_road.reset();
            continue;
        }
        const std::optional<FieldState> before = m_target->read();
        bool ok = true;
        if (m_road == WriteRoad::paste) {
            m_pasted = true;
            ok = co_await m_target->paste(batch);
        } else {
            co_await m_target->type(batch);
        }
        if (before) {
            ok = ok && co_await landedWithin(*m_target, *before, batch, m_options.keyBound);
        } else {
            // Nothing to read back: what the application took counts, unchecked;
            // a paste it did not take is the last road.
            m_unchecked = true;
            if (!ok)
                m_road = WriteRoad::typing;
        }
        if (ok) {
            m_position += m_target->lengthOf(batch);
            m_checkedAt = m_position;
            if (const std::optional<int> after = m_target->length())
                m_checkedCount = *after;
            continue;
        }
        m_pending = batch + m_pending;
        fallBack();
    }
    m_pumping = false;
    m_idle.notifyAll();
}

QCoro::Task<WriteReport> StreamedWrite::finish()
{
    std::shared_ptr<StreamedWrite> self = shared_from_this();
    while (m_pumping)
        co_await m_idle.wait(std::chrono::hours(1));
    if (m_road == WriteRoad::accessibility && !m_sinceCheck.isEmpty()
        && !co_await checkSinceLastCheck(m_options.accessibleBound)) {
        m_pending = std::exchange(m_sinceCheck, QString());
        m_position = m_checkedAt;
        m_target->select(TextRange{m_position, 0});
        fallBack();
        pump();
        while (m_pumping)
            co_await m_idle.wait(std::chrono::hours(1));
    }
    WriteReport report;
    report.tried = m_tried;
    if (!m_unwritten.isEmpty()) {
        report.outcome = WriteOutcome::notLanded;
        m_target->keepOnClipboard(m_unwritten);
    } else {
        report.outcome = m_unchecked ? WriteOutcome::unchecked : WriteOutcome::landed;
        report.road = m_road;
        if (m_pasted && !m_options.keepTextOnClipboard)
            m_target->restoreClipboard();
    }
    co_return report;
}

} // namespace velmora

#include "DesktopIntegration/CheckedWrite.h"

#include "DesktopIntegration/TextInsertion.h"
#include "DesktopIntegration/WriteRoads.h"

using namespace std::chrono_literals;

namespace velmora {

QString textForField(WriteTarget &field, const QString &text)
{
    // A window of unknown kind may be a terminal, where a line break would run a command.
    return textForTarget(text, field.isTerminal() || field.isSingleLine() || !field.kindIsKnown());
}

QCoro::Task<WriteReport> writeChecked(std::shared_ptr<WriteTarget> target, QString text, WriteOptions options)
{
    const QString written = textForField(*target, text);
    const WriteRoads roads = options.roads.empty() ? standardRoads() : options.roads;
    ReadBack check(*target);
    WriteReport report;
    bool pasted = false;
    for (const std::shared_ptr<InsertionRoad> &road : roads) {
        const std::optional<FieldSnapshot> before = check.snapshot();
        if (!road->canRun(*target, written, before.has_value()))
            continue;
        // Awaited in a statement of its own, never inside a condition (see finish()).
        const bool ready = co_await road->prepare(*target, written);
        if (!ready)
            continue;
        report.tried.append(road->kind());
        pasted = pasted || road->kind() == WriteRoad::paste;
        const bool taken = co_await road->write(*target, check, before ? &*before : nullptr, written);
        if (!before) {
            // Nothing can be read back: the application taking the text is the only sign.
            if (taken) {
                report.outcome = WriteOutcome::unchecked;
                report.road = road->kind();
                break;
            }
            continue;
        }
        // A paste nobody read from the clipboard changed nothing: one look is enough.
        const ReadBack::Verdict verdict = co_await check.verdictWithin(*before, written, taken ? road->bound(options) : 0ms);
        if (verdict == ReadBack::Verdict::unchanged) {
            road->undo(*target, *before);
            continue;
        }
        report.outcome = verdict == ReadBack::Verdict::landed ? WriteOutcome::landed : WriteOutcome::unconfirmed;
        report.road = road->kind();
        break;
    }

    const bool keep = report.outcome == WriteOutcome::notLanded || options.keepTextOnClipboard;
    if (keep)
        target->keepOnClipboard(text);
    else if (pasted)
        target->restoreClipboard();
    co_await target->writeEnded(report.outcome == WriteOutcome::landed);
    report.textOnClipboard = keep && target->keptOnClipboard();
    co_return report;
}

// StreamedWrite

std::shared_ptr<StreamedWrite> StreamedWrite::create(std::shared_ptr<WriteTarget> target, int location,
                                                     WriteOptions options)
{
    return std::shared_ptr<StreamedWrite>(new StreamedWrite(std::move(target), location, std::move(options)));
}

StreamedWrite::StreamedWrite(std::shared_ptr<WriteTarget> target, int location, WriteOptions options)
    : m_target(std::move(target)), m_options(std::move(options)), m_check(*m_target),
      m_position(m_target->placeOf(location))
{
    if (m_options.roads.empty())
        m_options.roads = standardRoads();
    m_checked = m_check.snapshotAt(TextRange{m_position, 0});
}

QString StreamedWrite::unwritten() const
{
    return m_unconfirmed ? m_all : m_unwritten;
}

void StreamedWrite::append(const QString &piece)
{
    if (piece.isEmpty())
        return;
    const QString adapted = textForField(*m_target, piece);
    m_all += adapted;
    if (m_unconfirmed) {
        // The field changed in a way that does not show what was written:
        // nothing more goes into it.
        return;
    }
    m_pending += adapted;
    if (!m_pumping)
        pump();
}

void StreamedWrite::fallThrough()
{
    ++m_roadIndex;
}

void StreamedWrite::stopWriting(const QString &rest)
{
    m_unconfirmed = true;
    m_unwritten += rest;
    m_pending.clear();
    m_sinceCheck.clear();
}

QCoro::Task<bool> StreamedWrite::checkPieces()
{
    if (m_sinceCheck.isEmpty() || !m_checked)
        co_return true;
    const QString written = m_sinceCheck;
    const ReadBack::Verdict verdict = co_await m_check.verdictWithin(*m_checked, written, m_options.accessibleBound);
    m_checkedOnce = true;
    m_sinceCheckClock.start();
    if (verdict == ReadBack::Verdict::landed) {
        m_sinceCheck.remove(0, written.size());
        // Pieces written while the check waited are the next check's.
        const int checkedEnd = m_checked->selection.location + m_check.lengthOf(written);
        m_checked = m_check.snapshotAt(TextRange{checkedEnd, 0});
        co_return true;
    }
    if (verdict == ReadBack::Verdict::changed) {
        stopWriting(QString());
        co_return false;
    }
    // Nothing written since the last good check is there: it goes by the next road.
    m_pending = std::exchange(m_sinceCheck, QString()) + m_pending;
    m_position = m_checked->selection.location;
    m_target->select(TextRange{m_position, 0});
    fallThrough();
    co_return false;
}

QCoro::Task<void> StreamedWrite::writeBatch(InsertionRoad &road, QString batch)
{
    const std::optional<FieldSnapshot> before = m_check.snapshotAt(TextRange{m_position, 0});
    bool ready = road.canRun(*m_target, batch, before.has_value());
    if (ready)
        ready = co_await road.prepare(*m_target, batch);
    if (!ready) {
        m_pending = batch + m_pending;
        fallThrough();
        co_return;
    }
    if (m_tried.isEmpty() || m_tried.constLast() != road.kind())
        m_tried.append(road.kind());
    m_pasted = m_pasted || road.kind() == WriteRoad::paste;
    const bool taken = co_await road.write(*m_target, m_check, before ? &*before : nullptr, batch);
    if (!before) {
        // Nothing to read back: what the application took counts, unchecked.
        if (taken) {
            m_unchecked = true;
            m_lastRoad = road.kind();
            m_position += m_check.lengthOf(batch);
        } else {
            m_pending = batch + m_pending;
            fallThrough();
        }
        co_return;
    }
    const ReadBack::Verdict verdict =
        co_await m_check.verdictWithin(*before, batch, taken ? road.bound(m_options) : 0ms);
    switch (verdict) {
    case ReadBack::Verdict::landed:
        m_lastRoad = road.kind();
        // In a flow the text after a line break stands in an object of its
        // own, where the caret now is: the next pieces go there.
        if (batch.contains(u'\n') && m_target->moveToCaret()) {
            const std::optional<TextRange> caret = m_target->selection();
            m_position = caret ? caret->location : 0;
        } else {
            m_position += m_check.lengthOf(batch);
        }
        m_checked = m_check.snapshotAt(TextRange{m_position, 0});
        break;
    case ReadBack::Verdict::unchanged:
        m_pending = batch + m_pending;
        road.undo(*m_target, *before);
        fallThrough();
        break;
    case ReadBack::Verdict::changed:
        m_lastRoad = road.kind();
        stopWriting(QString());
        break;
    }
}

QCoro::Task<void> StreamedWrite::pump()
{
    std::shared_ptr<StreamedWrite> self = shared_from_this();
    m_pumping = true;
    while (!m_pending.isEmpty()) {
        if (m_unconfirmed || m_roadIndex >= m_options.roads.size()) {
            m_unwritten += std::exchange(m_pending, QString());
            break;
        }
        InsertionRoad &road = *m_options.roads[m_roadIndex];
        if (!road.writesPieces()) {
            co_await writeBatch(road, std::exchange(m_pending, QString()));
            continue;
        }
        if (!m_checked || !road.canRun(*m_target, m_pending, true)) {
            // What went this way is checked before the next road writes after it.
            if (!co_await checkPieces())
                continue;
            fallThrough();
            continue;
        }
        if (m_tried.isEmpty() || m_tried.constLast() != road.kind())
            m_tried.append(road.kind());
        const QString batch = std::exchange(m_pending, QString());
        m_position += road.writePiece(*m_target, m_check, m_position, batch);
        m_sinceCheck += batch;
        m_lastRoad = road.kind();
        if (m_checkedOnce && m_sinceCheckClock.elapsed() < checkInterval.count())
            continue;
        co_await checkPieces();
    }
    m_pumping = false;
    m_idle.notifyAll();
}

QCoro::Task<WriteReport> StreamedWrite::finish()
{
    std::shared_ptr<StreamedWrite> self = shared_from_this();
    while (m_pumping)
        co_await m_idle.wait(std::chrono::hours(1));
    // The last check is awaited in a statement of its own: awaited inside the
    // condition below, between a call and a last part, GCC 12 skipped the
    // parts after it and the body, and the pieces the check gave back to the
    // next road were never written (nor said). Every await here stands alone.
    bool lastLanded = true;
    if (!m_sinceCheck.isEmpty())
        lastLanded = co_await checkPieces();
    if (!lastLanded && !m_pending.isEmpty()) {
        pump();
        while (m_pumping)
            co_await m_idle.wait(std::chrono::hours(1));
    }
    WriteReport report;
    report.tried = m_tried;
    report.road = m_lastRoad;
    if (m_unconfirmed)
        report.outcome = WriteOutcome::unconfirmed;
    else if (!m_unwritten.isEmpty())
        report.outcome = WriteOutcome::notLanded;
    else
        report.outcome = m_unchecked ? WriteOutcome::unchecked : WriteOutcome::landed;
    // The user's clipboard comes back: what did not land is shown with Copy.
    if (m_pasted)
        m_target->restoreClipboard();
    co_await m_target->writeEnded(report.outcome == WriteOutcome::landed);
    co_return report;
}

} // namespace velmora

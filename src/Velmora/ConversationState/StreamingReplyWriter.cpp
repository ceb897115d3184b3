/*
 * Copies a streaming reply into its message row at a limited rate and saves the row at a separate
 * rate. offer() keeps just the newest chunk state, apply() moves it to the row and save() stores
 * the row. m_dirty marks text not yet in the row, m_unsaved marks row changes not yet saved, and
 * one single-shot timer serves both.
 */
#include "Velmora/ConversationState/StreamingReplyWriter.h"

#include "Velmora/ConversationState/ConversationLogger.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredMessage.h"

#include <limits>

namespace velmora {

StreamingReplyWriter::StreamingReplyWriter(std::shared_ptr<StoredMessage> row, ManagedObjectContext &context,
                                           NotificationBus &bus, Intervals intervals,
                                           std::function<void(const QString &)> onText)
    : m_row(std::move(row)), m_context(context), m_bus(bus), m_intervals(intervals), m_onText(std::move(onText))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StreamingReplyWriter::writeDue);
}

StreamingReplyWriter::~StreamingReplyWriter() = default;

// Later chunks replace earlier text, since completed is cumulative. The other fields change only
// when the chunk carries them, so a chunk without a finish reason or tool calls does not erase
// those already received. The first chunk is written at once.
void StreamingReplyWriter::offer(const StreamChunk &chunk)
{
    m_hasChunk = true;
    m_text = chunk.completed;
    if (!chunk.model.isEmpty())
        m_model = chunk.model;
    if (chunk.toolCalls)
        m_toolCalls = chunk.toolCalls;
    if (chunk.finishReason)
        m_finishReason = chunk.finishReason;
    if (chunk.quotes)
        m_quotes = chunk.quotes;
    if (chunk.reasoning)
        m_reasoning = chunk.reasoning;
    m_dirty = true;
    const qint64 now = m_clock.elapsed();
    if (!m_everApplied || now - m_lastApply >= m_intervals.rowUpdate.count())
        writeDue();
    else if (!m_timer.isActive())
        schedule(now);
}

// Puts held text into the row without waiting for the interval. It does not save and leaves no
// timer running, so storing the row is up to the caller.
void StreamingReplyWriter::flush()
{
    m_timer.stop();
    if (m_dirty)
        apply();
}

void StreamingReplyWriter::writeDue()
{
    const qint64 now = m_clock.elapsed();
    // Applying comes before saving, so that a save due on the same turn includes the newest text.
    if (m_dirty && (!m_everApplied || now - m_lastApply >= m_intervals.rowUpdate.count()))
        apply();
    if (m_unsaved && now - m_lastSave >= m_intervals.storeSave.count())
        save();
    schedule(now);
}

// Starts the timer for the earlier of the two due times. With the last apply at 250, a row
// interval of 100, the last save at 0 and a save interval of 1000, next is 350; at 300 the timer
// gets 50 ms.
void StreamingReplyWriter::schedule(qint64 now)
{
    qint64 next = std::numeric_limits<qint64>::max();
    if (m_dirty)
        next = std::min(next, m_lastApply + m_intervals.rowUpdate.count());
    if (m_unsaved)
        next = std::min(next, m_lastSave + m_intervals.storeSave.count());
    if (next == std::numeric_limits<qint64>::max()) {
        m_timer.stop();
        return;
    }
    // A due time already past gives 0, which fires on the next turn of the event loop.
    if (!m_timer.isActive())
        m_timer.start(int(std::max<qint64>(0, next - now)));
}

void StreamingReplyWriter::apply()
{
    m_dirty = false;
    m_everApplied = true;
    m_lastApply = m_clock.elapsed();
    const QString text = m_text.toString();
    m_row->setContent(text);
    Q_EMIT m_bus.messageUpdated(m_row.get());
    if (!m_model.isEmpty() && m_row->model() != m_model)
        m_row->setModel(m_model);
    if (m_finishReason)
        m_row->setStopReason(*m_finishReason);
    if (m_quotes)
        m_row->setQuotes(m_quotes);
    if (m_reasoning)
        m_row->setReasoningContent(m_reasoning->toString());
    if (m_onText)
        m_onText(text);
    m_unsaved = true;
}

void StreamingReplyWriter::save()
{
    // Both are set before the attempt, so a failed save is not repeated at once; the next apply()
    // marks the row unsaved again.
    m_lastSave = m_clock.elapsed();
    m_unsaved = false;
    try {
        m_context.save({m_row});
        ++m_saves;
    } catch (const StoreError &e) {
        // The text stays in the row; the save at the end of the reply tries again.
        VLOG_WARNING(conversationLogger(), QStringLiteral("Saving the streaming reply failed: %1").arg(e.message()));
    }
}

} // namespace velmora

#pragma once

// Writes a streaming reply into its stored row. Every chunk of a reply holds
// the whole reply so far, so only the newest chunk matters: taking a chunk
// costs the same however long the reply has grown, and the row is written
// (and messageUpdated posted) at most once per row interval, the store at
// most once per save interval, so a reply of any length costs work in
// proportion to its length. What a chunk reports once (a finish reason, tool
// calls, citations, reasoning) stays until a later chunk reports another.

#include "LLMClients/StreamChunk.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class StoredMessage;
class ManagedObjectContext;
class NotificationBus;

class StreamingReplyWriter : public QObject {
    Q_OBJECT
public:
    struct Intervals {
        std::chrono::milliseconds rowUpdate{50};
        std::chrono::milliseconds storeSave{200};
    };

    // onText gets the whole text each time the row is written (reading aloud).
    StreamingReplyWriter(std::shared_ptr<StoredMessage> row, ManagedObjectContext &context, NotificationBus &bus,
                         Intervals intervals, std::function<void(const QString &)> onText = {});
    ~StreamingReplyWriter() override;

    void offer(const StreamChunk &chunk);
    // Writes what the row does not have yet, without saving.
    void flush();

    bool hasChunk() const { return m_hasChunk; }
    const std::optional<QList<ToolCall>> &toolCalls() const { return m_toolCalls; }
    const std::optional<QString> &finishReason() const { return m_finishReason; }
    // How often the row was written to the store while streaming.
    int saveCount() const { return m_saves; }

private:
    void writeDue();
    void apply();
    void save();
    void schedule(qint64 now);

    std::shared_ptr<StoredMessage> m_row;
    ManagedObjectContext &m_context;
    NotificationBus &m_bus;
    Intervals m_intervals;
    std::function<void(const QString &)> m_onText;

    bool m_hasChunk = false;
    SharedText m_text;
    QString m_model;
    std::optional<SharedText> m_reasoning;
    std::optional<QList<MessageQuote>> m_quotes;
    std::optional<QList<ToolCall>> m_toolCalls;
    std::optional<QString> m_finishReason;

    bool m_dirty = false;   // the newest chunk is not in the row yet
    bool m_unsaved = false; // the row holds text the store has not
    qint64 m_lastApply = 0;
    qint64 m_lastSave = 0;
    bool m_everApplied = false;
    int m_saves = 0;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace velmora

/*
 * Turns successive versions of a text into edits and applies them one call at a time. process()
 * waits for its turn and guards m_running, while applyOperations() gets the edits from the differ
 * and passes them to the insertion strategy.
 */
#include "Velmora/VoiceInput/InputManager.h"

#include "Foundation/Logger.h"

#include <QPointer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

namespace velmora {

namespace {

const Logger &inputLog()
{
    static const Logger log(QStringLiteral("InputManager"));
    return log;
}

} // namespace

InputManager::InputManager(std::shared_ptr<TextInsertionProtocol> textInsertion, std::chrono::milliseconds pause,
                           QObject *parent)
    : QObject(parent), m_textInsertion(std::move(textInsertion)), m_pause(pause)
{
}

QCoro::Task<> InputManager::process(QString text, std::stop_token stop)
{
    QPointer<InputManager> self(this);
    // A loop, because one idle() can wake several waiting calls: the first to resume sets
    // m_running again and the others must go on waiting.
    while (self && m_running)
        co_await qCoro(this, &InputManager::idle);
    if (!self)
        co_return;
    m_running = true;
    try {
        co_await applyOperations(std::move(text), stop);
    } catch (...) {
        if (self) {
            m_running = false;
            Q_EMIT idle();
        }
        throw;
    }
    if (self) {
        // Cleared before the signal, since a waiter resumed by idle() tests m_running at once.
        m_running = false;
        Q_EMIT idle();
    }
}

QCoro::Task<> InputManager::applyOperations(QString text, std::stop_token stop)
{
    // When there is nothing to edit, the call ends without a pause and without finished().
    const QList<TextStreamingDiffer::Part> operations = m_differ.diff(text);
    if (operations.isEmpty())
        co_return;
    // The manager lives as long as its caller awaits it; the strategy is shared.
    const std::shared_ptr<TextInsertionProtocol> insertion = m_textInsertion;
    const std::chrono::milliseconds pause = m_pause;
    VLOG_DEBUG(inputLog(), QStringLiteral("processing %1 operations").arg(operations.size()));
    for (const TextStreamingDiffer::Part &operation : operations) {
        if (operation.isBackspace()) {
            VLOG_DEBUG(inputLog(), QStringLiteral("executing: backspace"));
            co_await insertion->deleteBackward();
        } else {
            VLOG_DEBUG(inputLog(), QStringLiteral("executing: insert '%1'").arg(operation.text));
            insertion->insert(operation.text);
        }
        // The last edit is followed by a pause too: three edits at 50 ms take at least 150 ms
        // before finished().
        if (!stop.stop_requested() && pause.count() > 0)
            co_await QCoro::sleepFor(pause);
    }
    co_await insertion->finished();
    VLOG_DEBUG(inputLog(), QStringLiteral("processing complete"));
}

} // namespace velmora

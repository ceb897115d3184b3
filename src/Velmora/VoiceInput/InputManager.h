#pragma once

// Types a transcript into the application that has the keyboard focus: each
// call gets the whole text as it should stand now, the differ works out the
// edit from the text applied before (backspaces, then the new ending), and the
// edits go one by one through the insertion strategy, 50 ms apart. A stop
// request skips the pauses, never an edit, so a field is not left half
// changed. Calls are served one after another. What is typed is logged at
// debug level only.

#include "DesktopIntegration/TextInsertion.h"
#include "DesktopIntegration/TextStreamingDiffer.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <stop_token>

namespace velmora {

class InputManager : public QObject {
    Q_OBJECT
public:
    explicit InputManager(std::shared_ptr<TextInsertionProtocol> textInsertion,
                          std::chrono::milliseconds pause = std::chrono::milliseconds(50), QObject *parent = nullptr);

    // Resolves once every edit has been handed to the target.
    QCoro::Task<> process(QString text, std::stop_token stop = {});

    const TextStreamingDiffer &differ() const { return m_differ; }

Q_SIGNALS:
    void idle();

private:
    QCoro::Task<> applyOperations(QString text, std::stop_token stop);

    std::shared_ptr<TextInsertionProtocol> m_textInsertion;
    TextStreamingDiffer m_differ;
    std::chrono::milliseconds m_pause;
    bool m_running = false;
};

} // namespace velmora

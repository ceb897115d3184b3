#pragma once

// A host for the dictation bridge's server whose answers a test sets: whether
// a microphone is there, whether it is busy, which calls fail and with what.

#include "Foundation/Error.h"
#include "Velmora/VoiceInput/KeyboardTranscriptionServer.h"

#include <functional>
#include <optional>
#include <tuple>
#include <vector>

namespace velmora::test {

class ScriptedBridgeHost : public KeyboardTranscriptionServerDelegate {
public:
    bool microphone = true;
    bool busy = false;
    std::optional<QString> startFailure;
    std::optional<QString> stopFailure;
    std::vector<std::tuple<QString, std::optional<QString>, std::optional<QString>>> starts;
    int stops = 0;
    int cancels = 0;
    // Runs in each start that succeeds, with the task id (to send the task's events, say).
    std::function<void(const QString &)> onStart;

    bool isMicrophoneActive() const override { return microphone; }
    bool isBusy() const override { return busy; }
    QCoro::Task<void> startTranscription(QString taskId, std::optional<QString> model,
                                         std::optional<QString> providerId) override
    {
        starts.emplace_back(taskId, model, providerId);
        if (startFailure)
            throw Error(*startFailure);
        if (onStart)
            onStart(taskId);
        co_return;
    }
    QCoro::Task<void> stopTranscription() override
    {
        ++stops;
        if (stopFailure)
            throw Error(*stopFailure);
        co_return;
    }
    QCoro::Task<void> cancelTranscription() override
    {
        ++cancels;
        if (stopFailure)
            throw Error(*stopFailure);
        co_return;
    }
};

} // namespace velmora::test

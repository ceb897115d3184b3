#pragma once

// A client of the application's dictation bridge (the `velmora dictate`
// command). start() makes a new task id, stores it as the shared request id
// and asks the running application's server to start; when no server answers
// (or it has no microphone or no host ready), it opens the application
// through its link, velmora://keyboard/voice-input?id=..., and waits up to
// 15 s for the application to answer its health route. A running server that
// refuses the start (busy, a failure) is a failure: relaunching would not help.
// Once started (or resumed) the two event streams are open and their events
// reach onEvent; stop() lets the task finish, cancel() abandons it.
//
// Every operation runs on the main thread; two can interleave at their waits.

#include "Velmora/VoiceInput/KeyboardVoiceInputTypes.h"
#include "Velmora/VoiceInput/SSEClient.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class KeyboardVoiceInputClient {
public:
    // The wait's clock, replaceable so that tests need not wait 15 s.
    struct Clock {
        std::function<std::chrono::milliseconds()> elapsed; // since some fixed point
        std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
        static Clock steady();
    };

    explicit KeyboardVoiceInputClient(KeyboardSharedSettings &appGroupStore, Clock clock = Clock::steady());
    ~KeyboardVoiceInputClient();

    std::function<void(const SSEClientEvent &)> onEvent;
    std::function<void(std::exception_ptr)> onStreamError;
    // The transcription stream was closed before the task's end (the application quit).
    std::function<void()> onStreamClosed;

    // model absent: the application's own choice (its voice-input settings).
    QCoro::Task<> start(std::optional<QString> model, std::optional<QString> providerId,
                        std::function<void(const QUrl &)> openURL, std::stop_token stop = {});
    QCoro::Task<> resume(QString taskId);
    QCoro::Task<> stop();
    QCoro::Task<> cancel();

    const std::optional<QString> &taskId() const { return m_taskId; }
    bool hasStreams() const { return m_transcription || m_power; }

    // The link that starts a task in the application: model and provider id
    // percent-encoded strictly (only letters, digits and "-._~" stay as they are).
    static QUrl launchURL(const QString &taskId, const std::optional<QString> &model,
                          const std::optional<QString> &providerId);

    static constexpr std::chrono::milliseconds requestTimeout{60000};
    static constexpr std::chrono::milliseconds healthTimeout{2000};
    static constexpr std::chrono::milliseconds launchWait{15000};
    static constexpr std::chrono::milliseconds pollPause{100};

private:
    // The direct start's outcome when it is not a success.
    enum class DirectStart { started, launchHost };
    QCoro::Task<DirectStart> startDirectly(const std::optional<QString> &model,
                                           const std::optional<QString> &providerId);
    QCoro::Task<> waitForHostReady(std::stop_token stop);
    QCoro::Task<> checkHealth();
    QCoro::Task<> post(const char *path, const char *failureText, bool cancel);
    std::optional<QUrl> makeServerURL(const QString &path) const;
    std::optional<QString> checkTaskResult(const QString &taskId) const;
    void openStreams();
    void disconnectStreams();

    KeyboardSharedSettings &m_store;
    Clock m_clock;
    std::optional<QString> m_taskId;
    std::unique_ptr<SSEClient> m_transcription;
    std::unique_ptr<SSEClient> m_power;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmora

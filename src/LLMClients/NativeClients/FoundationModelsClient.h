#pragma once

// The chat client of the system's on-device language model. The model itself
// sits behind OnDeviceLanguageModel: this platform has no such model, so its
// default backend reports itself unavailable, and a local model can serve the
// same operations later. Each request builds a fresh session from the whole
// conversation; the model's tool calls are handed back to the application
// instead of being run here.

#include "LLMClients/LLMClient.h"

#include <QStringList>

#include <memory>

namespace velmora {

class OnDeviceLanguageModel {
public:
    enum class Availability { available, deviceNotEligible, notEnabled, modelNotReady, unavailable };

    // One turn of the earlier conversation, as the model sees it.
    struct Entry {
        enum class Kind { instructions, prompt, response, toolCalls, toolOutput };
        struct Call {
            QString id;
            QString toolName;
            // The arguments as JSON text; "{}" when the call had none or they were not JSON.
            QString arguments;
            friend bool operator==(const Call &, const Call &) = default;
        };
        Kind kind = Kind::prompt;
        QString id;
        QString text;
        QString toolName;  // toolOutput
        QList<Call> calls; // toolCalls
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    // A tool the model may call: its name, description and argument schema (JSON text).
    struct Tool {
        QString name;
        QString description;
        QString parameters;
        friend bool operator==(const Tool &, const Tool &) = default;
    };
    struct Session {
        // Empty for a session without history, tools or instructions.
        QList<Entry> transcript;
        QList<Tool> tools;
        friend bool operator==(const Session &, const Session &) = default;
    };
    struct Options {
        std::optional<double> temperature;
        std::optional<qint64> maximumResponseTokens;
        friend bool operator==(const Options &, const Options &) = default;
    };
    // The calls the model made instead of answering; the stream of a
    // response fails with it.
    struct ToolCallsIntercepted : std::exception {
        struct Call {
            QString name;
            QString arguments; // JSON text
        };
        QList<Call> calls;
        const char *what() const noexcept override { return "tool calls intercepted"; }
    };

    virtual ~OnDeviceLanguageModel() = default;

    virtual Availability availability() const = 0;
    // Snapshots of the reply: each the whole text so far.
    virtual QCoro::Task<EventChannel<QString>> streamResponse(Session session, QString prompt, Options options) = 0;

    // This platform's model: none, so always unavailable.
    static std::shared_ptr<OnDeviceLanguageModel> platformDefault();
};

class FoundationModelsClient : public ComposedLLMClient {
public:
    static QString modelID() { return QStringLiteral("apple-foundation-model"); }

    explicit FoundationModelsClient(std::shared_ptr<OnDeviceLanguageModel> model = OnDeviceLanguageModel::platformDefault());

    QString name() const override { return QStringLiteral("Apple Intelligence"); }
    bool supportsModel(const QString &model) const override { return model == modelID(); }
    QCoro::Task<QStringList> fetchModels() override;
    // Fails with httpError 503 (the reason) when the model is unavailable, and
    // 400 "No user message provided" for a request of system messages only.
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;

    // The session a request's earlier turns make (the last non-system message
    // is the prompt and not part of it). Ids come from newId.
    static OnDeviceLanguageModel::Session makeSession(const ChatCompletionsRequest &request,
                                                      const std::function<QString()> &newId);
    // The function name of the call with this id, newest message first; "unknown" when none.
    static QString toolName(const QString &callId, const QList<ChatMessage> &history);

private:
    std::shared_ptr<OnDeviceLanguageModel> m_model;
};

} // namespace velmora

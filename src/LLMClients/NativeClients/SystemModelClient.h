#pragma once

// The chat client of the system's on-device language model. The model itself
// sits behind OnDeviceLanguageModel: this platform has no such model, so its
// default backend reports itself unavailable, and a local model can serve the
// same operations later. Each request builds a fresh session from the whole
// conversation; the offered tools become proxies whose schemas are the
// model's own, and the calls the model makes of them are handed back to the
// application instead of being run here.

#include "LLMClients/LLMClient.h"
#include "LLMClients/NativeClients/OnDeviceLanguageModel.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace velmora {

// The tool calls the model made during one request, in the order its tools
// were called; the tools may be called from several threads at once.
class ToolCallCollector {
public:
    struct InterceptedCall {
        QString name;
        QString arguments; // JSON text
        friend bool operator==(const InterceptedCall &, const InterceptedCall &) = default;
    };

    void record(QString name, QString arguments);
    QList<InterceptedCall> calls() const; // a copy

private:
    mutable std::mutex m_lock;
    QList<InterceptedCall> m_calls;
};

// What a tool proxy throws to stop the reply at a tool call.
struct ToolCallInterceptedError : std::exception {
    const char *what() const noexcept override { return "tool call intercepted"; }
};

// A tool offered to the model that runs nothing: calling it records the call
// and stops the reply, and the application runs the tool itself.
class FoundationModelToolProxy final : public OnDeviceLanguageModel::Tool {
public:
    FoundationModelToolProxy(QString name, QString description, GenerationSchema parameters,
                             std::shared_ptr<ToolCallCollector> collector);
    // None when the tool's schema cannot be built.
    static std::shared_ptr<FoundationModelToolProxy> make(const ChatCompletionsRequest::Tool &tool,
                                                          std::shared_ptr<ToolCallCollector> collector);

    QString name() const override { return m_name; }
    QString description() const override { return m_description; }
    const GenerationSchema &parameters() const override { return m_parameters; }
    // Records the call and throws ToolCallInterceptedError.
    QString call(const GeneratedContent &arguments) override;

private:
    QString m_name;
    QString m_description;
    GenerationSchema m_parameters;
    std::shared_ptr<ToolCallCollector> m_collector;
};

// The schema of a JSON-schema object: a choice for an "enum" of texts, else by
// its "type" (an object when it has none); nested schemas are named after
// their place (name + "_" + property, name + "_item").
DynamicGenerationSchema makeDynamicSchema(const QString &name, const JSONValue &json);

class SystemModelClient : public ComposedLLMClient {
public:
    static QString modelID() { return QStringLiteral("apple-foundation-model"); }

    explicit SystemModelClient(std::shared_ptr<OnDeviceLanguageModel> model = OnDeviceLanguageModel::platformDefault());

    // What screens and errors call it: this platform's own model, whichever
    // backend serves it, so no other platform's product name.
    static QString displayName();

    QString name() const override { return displayName(); }
    // An identifier, never shown; it stays what it always was.
    QString id() const override { return QStringLiteral("Apple Intelligence"); }
    bool supportsModel(const QString &model) const override { return model == modelID(); }
    QCoro::Task<QStringList> fetchModels() override;
    // Fails with httpError 503 (the reason) when the model is unavailable, and
    // 400 "No user message provided" for a request of system messages only.
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;

    // The session a request's earlier turns make (the last non-system message
    // is the prompt and not part of it), with a proxy of each offered tool
    // whose schema can be built. Ids come from newId.
    static OnDeviceLanguageModel::Session makeSession(const ChatCompletionsRequest &request,
                                                      const std::shared_ptr<ToolCallCollector> &collector,
                                                      const std::function<QString()> &newId);
    // The function name of the call with this id, newest message first; "unknown" when none.
    static QString toolName(const QString &callId, const QList<ChatMessage> &history);

private:
    std::shared_ptr<OnDeviceLanguageModel> m_model;
};

} // namespace velmora

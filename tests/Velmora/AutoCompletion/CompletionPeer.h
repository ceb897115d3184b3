/*
 * Connects the service and the result window to objects the test controls and reads back what they
 * sent. A test queues a reply with replyWith, builds its subject from one of the two environments,
 * and afterwards inspects the recorded requests with sent or temperature. Both environments share
 * the same settings and store, so conversations added here are visible to either. They hold
 * pointers to this object's members and closures over this, so the peer must outlive them and must
 * not be moved.
 */
#pragma once

// A chat-completions peer for the autocompletion tests: a scripted local
// server speaking server-sent events, a router whose one provider is that
// server, an in-memory store and a settings suite of the test's own.

#include "Foundation/Json.h"
#include "Velmora/AutoCompletion/AutoCompletionFloatWindow.h"
#include "Velmora/AutoCompletion/AutoCompletionService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/LLMRouter.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <QUuid>

namespace velmora::test {

// Makes the JSON of one streamed chunk. A null content leaves "delta" an empty object and a null
// finish leaves "finish_reason" out, so delta(nullptr, "stop") is a closing chunk without text.
// The "[DONE]" event is not JSON, and the tests add it themselves.
inline QByteArray delta(const char *content, const char *finish = nullptr)
{
    Json chunk{{"id", "c1"}, {"object", "chat.completion.chunk"}, {"created", 1}, {"model", "test-model"}};
    Json choice{{"index", 0}, {"delta", Json::object()}};
    if (content)
        choice["delta"]["content"] = content;
    if (finish)
        choice["finish_reason"] = finish;
    chunk["choices"] = Json::array({choice});
    return json::dump(chunk);
}

class CompletionPeer {
public:
    CompletionPeer() : settings(dir.filePath(QStringLiteral("shared.sqlite"))) {}

    // Builds a new router at each call from the server's current address. The provider id is a
    // member, so routers from separate calls name the same provider.
    LLMRouter router() const
    {
        auto provider = LLMProviderSettings::compatible(
            LLMVendor::openaiCompatible,
            OpenAICompatibleSettings(QStringLiteral("Local"), LLMVendor::openaiCompatible,
                                     server.url("/v1").toString(), QStringLiteral("Authorization"),
                                     QStringLiteral("sk-local"), QStringList{QStringLiteral("test-model")}));
        return LLMRouter(QList<LLMProvider>{LLMProvider{providerId, provider}});
    }

    // The service's environment over this peer, the bus and the windows given.
    AutoCompletionService::Environment environment(NotificationBus &bus, AutoCompletionWindows *windows)
    {
        AutoCompletionService::Environment env;
        env.sharedDefaults = &settings;
        env.viewContext = &store.viewContext();
        env.bus = &bus;
        env.defaultModel = [] { return QStringLiteral("test-model"); };
        env.defaultProviderID = [] { return QString(); };
        // Runs router() when the service loads its router, not when the environment is made.
        env.loadRouter = [this] { return router(); };
        env.dataSharingConsented = [] { return true; };
        env.windows = windows;
        return env;
    }

    // A result window's environment over this peer.
    AutoCompletionFloatWindow::Environment floatWindowEnvironment()
    {
        AutoCompletionFloatWindow::Environment env;
        env.sharedDefaults = &settings;
        env.viewContext = &store.viewContext();
        env.defaultModel = [] { return QStringLiteral("test-model"); };
        env.defaultProviderID = [] { return QString(); };
        env.loadRouter = [this] { return router(); };
        env.dataSharingConsented = [] { return true; };
        return env;
    }

    void replyWith(const QList<QByteArray> &events, int delayMs = 0) { server.enqueue(HttpScript::sse(events, delayMs)); }

    // The messages of request n as "role:content".
    QStringList sent(int request) const
    {
        // The index counts from 0 and must be below the number of requests received. The content
        // of each message has to be a plain string, since content split into parts would not
        // convert.
        QStringList messages;
        const Json body = json::parse(server.requests().at(request).body);
        for (const auto &m : body["messages"])
            messages << QString::fromStdString(m["role"].get<std::string>() + ":" + m["content"].get<std::string>());
        return messages;
    }
    double temperature(int request) const
    {
        // -1 means that the request carried no temperature, which keeps that apart from a
        // temperature of 0 that was sent.
        return json::parse(server.requests().at(request).body).value("temperature", -1.0);
    }

    // Leaving an optional argument out stores no value, while passing QString() stores an empty
    // one.
    std::shared_ptr<StoredConversation> conversation(const QString &title, const std::optional<QString> &shortcut = {},
                                                 const std::optional<QString> &systemPrompt = {},
                                                 const std::optional<QString> &model = {})
    {
        auto row = store.viewContext().insertNew<StoredConversation>();
        row->setId(QUuid::createUuid());
        row->setTitle(title);
        row->setShortcut(shortcut);
        row->setSystemPrompt(systemPrompt);
        row->setModel(model);
        row->setTemperature(1.0);
        // All rows get the same time, so a test cannot rely on one being more recent than another.
        row->setUpdatedAt(1);
        store.viewContext().save();
        return row;
    }

    // Declared before settings because members are built in this order and settings takes its file
    // path from here. It is also destroyed after settings.
    TempDir dir;
    ScriptedHttpServer server;
    SettingsStore settings;
    PersistenceController store{true};
    QUuid providerId = QUuid::createUuid();
};

} // namespace velmora::test

#pragma once

#include "Velmora/Analytics/AnalyticsEvent.h"
#include "Velmora/Analytics/AnalyticsSink.h"
#include "Velmora/AppShell/AppService.h"

#include <functional>
#include <memory>

namespace velmora {

// The one place usage events go through. Until it is initialised with a sink
// every event is dropped; no sink is built in and none is enabled by default.
// Of the events it is given it passes on only what the product wants counted:
// never "chat_message_sent" or "chat_completed", the first completed chat per
// kind of provider as "first_chat_completed", and no high-frequency events.
// Main thread only.
class AnalyticsService : public AppService {
public:
    // The first-chat flags: one Boolean per provider category, never cleared.
    struct FirstChatFlags {
        std::function<bool(const QString &key)> read;
        std::function<void(const QString &key)> set;
    };

    // Flags kept in memory only.
    AnalyticsService();
    explicit AnalyticsService(FirstChatFlags flags);

    // The application's instance: its flags live in the standard settings suite.
    static AnalyticsService &shared();

    void start() override {}

    // A second call changes nothing. Registers the "distribution" super property.
    void initialize(std::shared_ptr<AnalyticsSink> sink);
    bool isInitialized() const { return bool(m_sink); }

    static void track(const AnalyticsEvent &event) { shared().trackEvent(event); }
    void trackEvent(const AnalyticsEvent &event);
    // Does nothing before initialisation.
    void time(const AnalyticsEvent &event);

    // A screen came into view: "screen_view" with "screen_name" and
    // "screen_class" (the name when no class is given). Every view counts;
    // nothing before initialisation.
    void trackScreen(const QString &name, const QString &screenClass = QString());
    static QString screenViewEventName() { return QStringLiteral("screen_view"); }

    void setFirstChatFlags(FirstChatFlags flags) { m_flags = std::move(flags); }
    static QString firstChatFlagKey(ProviderCategory category);

private:
    std::shared_ptr<AnalyticsSink> m_sink;
    FirstChatFlags m_flags;
};

} // namespace velmora

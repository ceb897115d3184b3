/*
 * Passes usage events on to an AnalyticsSink and decides which ones reach it. Until initialize()
 * has stored a sink, events are dropped, not queued. Completed chats are reduced to one first-chat
 * event per provider category, remembered through the read and set functions in FirstChatFlags.
 * Sent-message events and the names in highFrequencyEvents() are dropped; other events go out with
 * their name and properties.
 */
#include "Velmora/Analytics/AnalyticsService.h"

#include "Foundation/Logger.h"
#include "Velmora/AppShell/ProcessFacts.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

#include <QSet>

namespace velmora {

namespace {

const Logger &analyticsLog()
{
    static const Logger log(QStringLiteral("Analytics"));
    return log;
}

// Matched against AnalyticsEvent::name(), so an entry must be spelled exactly as it is there.
const QSet<QString> &highFrequencyEvents()
{
    static const QSet<QString> names{QStringLiteral("chat_regenerated")};
    return names;
}

// Used for log lines only. Keys come out in map order, as in "[category: mlx, model: x]". Doubles
// are shortened to six significant digits here, while the sink gets the full value.
QString describe(const std::optional<AnalyticsProperties> &properties)
{
    if (!properties)
        return QStringLiteral("[:]");
    QStringList parts;
    for (const auto &[key, value] : *properties) {
        const QString text = std::visit(
            [](const auto &v) -> QString {
                using V = std::decay_t<decltype(v)>;
                // bool needs its own branch: QString::number() would take it as an integer and
                // print 1 or 0.
                if constexpr (std::is_same_v<V, QString>)
                    return v;
                else if constexpr (std::is_same_v<V, bool>)
                    return v ? QStringLiteral("true") : QStringLiteral("false");
                else
                    return QString::number(v);
            },
            value);
        parts << key + QStringLiteral(": ") + text;
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Both lambdas share one set, so a key stored through the second is seen by the first. The set
// lives as long as either lambda does.
AnalyticsService::FirstChatFlags memoryFlags()
{
    auto set = std::make_shared<QSet<QString>>();
    return {[set](const QString &key) { return set->contains(key); }, [set](const QString &key) { set->insert(key); }};
}

} // namespace

AnalyticsService::AnalyticsService() : m_flags(memoryFlags()) {}

AnalyticsService::AnalyticsService(FirstChatFlags flags) : m_flags(std::move(flags)) {}

// Keeps its flags in standardDefaults(), not in memory; a key with no stored value reads as false,
// meaning no first chat yet.
AnalyticsService &AnalyticsService::shared()
{
    static AnalyticsService instance(
        {[](const QString &key) { return standardDefaults().boolValue(key).value_or(false); },
         [](const QString &key) { standardDefaults().setValue(key, true); }});
    return instance;
}

QString AnalyticsService::firstChatFlagKey(ProviderCategory category)
{
    return QStringLiteral("analytics_first_chat_completed_") + rawValue(category);
}

void AnalyticsService::initialize(std::shared_ptr<AnalyticsSink> sink)
{
    // The first non-null sink stays. A null one changes nothing, so a later call can still
    // succeed.
    if (m_sink || !sink)
        return;
    m_sink = std::move(sink);
    m_sink->registerSuperProperties(
        {{QStringLiteral("distribution"), isDedicatedDistribution ? QStringLiteral("dedicated") : QStringLiteral("appstore")}});
    VLOG_DEBUG(analyticsLog(), QStringLiteral("Initialized"));
}

void AnalyticsService::trackEvent(const AnalyticsEvent &event)
{
    if (!m_sink) {
        VLOG_DEBUG(analyticsLog(), QStringLiteral("Not initialized, skipping event: ") + event.name());
        return;
    }
    switch (event.kind()) {
    case AnalyticsEvent::Kind::chatMessageSent:
        return;
    case AnalyticsEvent::Kind::chatCompleted: {
        const ProviderCategory category = event.category().value_or(ProviderCategory::other);
        const QString key = firstChatFlagKey(category);
        // Read and set in one step on the main thread: one first chat per kind.
        if (m_flags.read && m_flags.read(key))
            return;
        const AnalyticsEvent first = AnalyticsEvent::firstChatCompleted(category, event.model());
        m_sink->track(first.name(), first.clientProperties());
        // Either function may be empty, and calling an empty std::function throws. Without a read
        // function, each completed chat counts as a first one.
        if (m_flags.set)
            m_flags.set(key);
        VLOG_DEBUG(analyticsLog(), QStringLiteral("Tracked first chat completed, category: %1 model: %2")
                                       .arg(rawValue(category), event.model()));
        return;
    }
    default:
        break;
    }
    const QString name = event.name();
    if (highFrequencyEvents().contains(name)) {
        VLOG_DEBUG(analyticsLog(), QStringLiteral("Ignored high-frequency event: ") + name);
        return;
    }
    const auto properties = event.clientProperties();
    m_sink->track(name, properties);
    VLOG_DEBUG(analyticsLog(), QStringLiteral("Tracked: %1 %2").arg(name, describe(properties)));
}

// An empty screenClass falls back to the name, so both properties are filled.
void AnalyticsService::trackScreen(const QString &name, const QString &screenClass)
{
    if (!m_sink || name.isEmpty())
        return;
    const AnalyticsProperties properties{{QStringLiteral("screen_name"), name},
                                         {QStringLiteral("screen_class"), screenClass.isEmpty() ? name : screenClass}};
    m_sink->track(screenViewEventName(), properties);
    VLOG_DEBUG(analyticsLog(), QStringLiteral("Screen view: ") + name);
}

void AnalyticsService::time(const AnalyticsEvent &event)
{
    if (m_sink)
        m_sink->time(event.name());
}

} // namespace velmora

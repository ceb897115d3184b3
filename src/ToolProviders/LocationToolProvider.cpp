/*
 * Answers a model's get_location call with latitude, longitude and, where known, elevation as
 * JSON. The positioning source is made once, on first need, and its two long-lived handlers record
 * the last valid fix and any refusal of access in members that outlast a call. A call reads its
 * arguments, answers from that fix while it is fresh, and otherwise starts updates and suspends
 * until a fix, a refusal or the deadline. The signal handlers then feed a channel local to the
 * call, while the result itself is read from the members.
 */
#include "ToolProviders/LocationToolProvider.h"

#include "Foundation/Json.h"
#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/ToolError.h"
#include "Threading/EventChannel.h"

#include <QGeoPositionInfoSource>
#include <QTimer>

namespace velmora {

namespace {

QString notAuthorized()
{
    return QStringLiteral("Not authorized");
}

// Whether a fix arrived or the source refused.
enum class Outcome { position, denied, failed };

} // namespace

// An empty factory is replaced by Qt's default source. Construction makes no source; source() does
// that later, with m_owner as parent and as context of the handlers.
LocationToolProvider::LocationToolProvider(SourceFactory factory)
    : m_factory(factory ? std::move(factory)
                        : SourceFactory([](QObject *parent) { return QGeoPositionInfoSource::createDefaultSource(parent); })),
      m_owner(std::make_unique<QObject>())
{
}

// Updates stop before any member goes: the handlers write to m_latest, which is destroyed ahead of
// m_owner. The QPointer reads as null if the source is already gone.
LocationToolProvider::~LocationToolProvider()
{
    if (m_source)
        m_source->stopUpdates();
}

QUuid LocationToolProvider::id() const
{
    return builtin::locationProviderId;
}

QString LocationToolProvider::name() const
{
    return builtin::Texts::tr("Geo Location");
}

std::optional<QString> LocationToolProvider::descriptions() const
{
    return builtin::Texts::tr("Provide your location");
}

std::optional<QString> LocationToolProvider::group() const
{
    return builtin::systemToolsGroup();
}

QGeoPositionInfoSource *LocationToolProvider::source()
{
    if (!m_sourceMade) {
        // Set before the factory runs, so a factory that returns null is asked only once and later
        // calls get null straight away.
        m_sourceMade = true;
        m_source = m_factory(m_owner.get());
        if (m_source) {
            QObject::connect(m_source, &QGeoPositionInfoSource::positionUpdated, m_owner.get(),
                             [this](const QGeoPositionInfo &info) {
                                 if (info.isValid())
                                     m_latest = info;
                             });
            QObject::connect(m_source, &QGeoPositionInfoSource::errorOccurred, m_owner.get(),
                             [this](QGeoPositionInfoSource::Error error) {
                                 if (error == QGeoPositionInfoSource::AccessError)
                                     m_accessDenied = true;
                             });
        }
    }
    return m_source;
}

QCoro::Task<> LocationToolProvider::prepare()
{
    if (!source() || m_accessDenied)
        throw ToolError::permissionError(notAuthorized());
    // Makes this a coroutine, so the exception above reaches the caller through the awaited task.
    co_return;
}

QCoro::Task<QList<ToolDefinition>> LocationToolProvider::tools()
{
    FunctionProperties schema;
    // Both arguments are optional; call() fills in 10 seconds and hundredMeters when they are left
    // out.
    schema.properties = {
        FieldSchema(QStringLiteral("accuracy"), FieldSchema::FieldType::string,
                    QStringLiteral("Desired accuracy level (best, nearestTenMeters, hundredMeters, kilometer, threeKilometers)"),
                    false),
        FieldSchema(QStringLiteral("timeout"), FieldSchema::FieldType::integer,
                    QStringLiteral("Maximum time in seconds to wait for location (default: 10)"), false),
    };
    co_return QList<ToolDefinition>{
        ToolDefinition(QStringLiteral("get_location"), QStringLiteral("Get current location with specified accuracy"), schema)};
}

QCoro::Task<QString> LocationToolProvider::call(QString toolName, std::optional<QString> argumentText)
{
    if (toolName != QLatin1String("get_location"))
        throw ToolError::unknownCall();
    const Json arguments = json::parse(argumentText.value_or(QString()).toUtf8());
    if (!arguments.is_object())
        throw ToolError::invalidArgument(QStringLiteral("Provider returned invalid arguments"));
    qint64 timeoutSeconds = 10;
    // Only a non-negative whole number replaces the default: -5, 2.5 or "30" in quotes leave 10.
    // The cap is one day, so 100000 becomes 86400.
    if (const auto it = arguments.find("timeout"); it != arguments.end() && it->is_number_unsigned())
        timeoutSeconds = qint64(std::min<std::uint64_t>(it->get<std::uint64_t>(), 24 * 3600));
    QString accuracy = QStringLiteral("hundredMeters");
    if (const auto it = arguments.find("accuracy"); it != arguments.end() && it->is_string())
        accuracy = QString::fromStdString(it->get<std::string>());

    QGeoPositionInfoSource *positioning = source();
    if (!positioning || m_accessDenied)
        throw ToolError::permissionError(notAuthorized());

    // Ages are compared in whole seconds against 600: a fix 599 seconds old is fresh, one 600
    // seconds old is not.
    const auto fresh = [this] {
        return m_latest && m_latest->timestamp().secsTo(QDateTime::currentDateTimeUtc())
                                         < std::chrono::seconds(freshFor).count();
    };
    if (!fresh()) {
        // Accuracy only picks the positioning methods for a new fix. Any other text, known or not,
        // allows all methods, and a fresh fix is returned whatever accuracy was asked for.
        const bool precise = accuracy == QLatin1String("best") || accuracy == QLatin1String("nearestTenMeters");
        positioning->setPreferredPositioningMethods(precise ? QGeoPositionInfoSource::SatellitePositioningMethods
                                                            : QGeoPositionInfoSource::AllPositioningMethods);
        auto [channel, producer] = EventChannel<Outcome>::create();
        // Context of this call's connections: they end with it, while those made in source() stay.
        QObject context;
        // Connected after the handlers in source(), and Qt runs slots in connection order, so
        // m_latest is already set when the outcome is yielded.
        QObject::connect(positioning, &QGeoPositionInfoSource::positionUpdated, &context,
                         [producer](const QGeoPositionInfo &info) {
                             if (info.isValid())
                                 producer.yield(Outcome::position);
                         });
        QObject::connect(positioning, &QGeoPositionInfoSource::errorOccurred, &context,
                         [producer](QGeoPositionInfoSource::Error error) {
                             producer.yield(error == QGeoPositionInfoSource::AccessError ? Outcome::denied
                                                                                         : Outcome::failed);
                         });
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &context, [producer] { producer.finish(); });
        // With a timeout of 0 no updates start and nothing is awaited; the call goes on with
        // whatever fix is held.
        if (timeoutSeconds > 0) {
            deadline.start(std::chrono::seconds(timeoutSeconds));
            positioning->startUpdates();
            while (true) {
                const std::optional<Outcome> outcome = co_await channel.next();
                // A failure other than refused access does not end the wait, since a later update
                // may still succeed. An empty outcome means the deadline closed the channel.
                if (!outcome || *outcome != Outcome::failed)
                    break;
            }
        }
        // Comes before the throws below, so a failed call does not leave updates running.
        positioning->stopUpdates();
        if (m_accessDenied)
            throw ToolError::permissionError(notAuthorized());
        // An older fix still answers when the deadline passes without a new one; the call fails
        // only if there has never been a valid fix.
        if (!m_latest)
            throw ToolError::networkError(QStringLiteral("Failed to get location"));
    }
    const QGeoCoordinate where = m_latest->coordinate();
    Json result{{"latitude", where.latitude()}, {"longitude", where.longitude()}};
    // A fix without altitude (common off satellites) has no elevation rather than a made-up one.
    if (!qIsNaN(where.altitude()))
        result["elevation"] = where.altitude();
    // A result that cannot be written as JSON yields "[]" instead of failing the call.
    try {
        co_return QString::fromUtf8(json::dump(result));
    } catch (const EncodingError &) {
    }
    co_return QStringLiteral("[]");
}

} // namespace velmora

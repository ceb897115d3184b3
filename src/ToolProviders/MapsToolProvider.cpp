/*
 * Offers five map tools and carries them out. tools() describes them; call() parses the arguments,
 * picks the branch by tool name, checks what that branch needs, builds a URL with endpoint(),
 * awaits fetchJson() and passes the parsed answer to the matching function in the maps namespace.
 * Distance is the exception: it is calculated locally without a request. The service URLs are
 * either fixed in the provider or read at each call from one process-wide value guarded by a
 * mutex.
 */
#include "ToolProviders/MapsToolProvider.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/MapsReplies.h"
#include "ToolProviders/ToolError.h"

#include <QCoreApplication>
#include <QGeoCoordinate>
#include <QLocale>
#include <QUrlQuery>

#include <mutex>

namespace velmora {

namespace {

// Only a JSON number counts: "52.5" sent as text is treated as missing. The caller gets an empty
// optional, so a real 0 stays distinct from an absent value.
std::optional<double> numberArgument(const Json &arguments, const char *key)
{
    const auto it = arguments.find(key);
    if (it == arguments.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

std::optional<QString> textArgument(const Json &arguments, const char *key)
{
    const auto it = arguments.find(key);
    if (it == arguments.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Appends to the path of the base URL, so a service below a subpath works: a base path "/maps/"
// and "/search" give "/maps/search". Dropping the trailing slash avoids a double one; the path
// given must start with its own. A query in the base URL is replaced.
QUrl endpoint(const QUrl &base, const QString &path, const QUrlQuery &query)
{
    QUrl url = base;
    QString basePath = url.path();
    if (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    url.setQuery(query);
    return url;
}

// One GET to a map service; its JSON answer. Failures of the service are network errors.
QCoro::Task<Json> fetchJson(QUrl url)
{
    HttpRequest request;
    request.url = std::move(url);
    request.headers.add("Accept", "application/json");
    // The public services ask every client to name itself.
    request.headers.add("User-Agent", "Velmora/1.0");
    request.idleTimeout = std::chrono::seconds(30);
    request.totalTimeout = std::chrono::seconds(60);
    // Stays empty if the fetch throws HttpError, which the check after the try block turns into a
    // ToolError with that message. Other exceptions pass through unchanged.
    std::optional<HttpClient::Complete> answer;
    QString failure;
    try {
        QCoro::Task<HttpClient::Complete> fetching = HttpClient::forCurrentThread().fetch(std::move(request), 8 * 1024 * 1024);
        answer = co_await fetching;
    } catch (const HttpError &e) {
        failure = e.message();
    }
    if (!answer)
        throw ToolError::networkError(failure);
    // Only 200 is accepted; any other status, including other successes, ends the call before the
    // body is parsed.
    if (answer->head.status != 200)
        throw ToolError::networkError(QStringLiteral("The map service answered %1").arg(answer->head.status));
    // A DecodingError is swallowed by the empty handler so that control reaches the throw at the
    // end, and the caller sees a network error instead of a parsing one.
    try {
        co_return json::parse(answer->body);
    } catch (const DecodingError &) {
    }
    throw ToolError::networkError(QStringLiteral("The map service sent no JSON"));
}

} // namespace

namespace {

// Guards the value behind currentServices(). That function hands out a bare reference, so every
// use of it has to hold this lock, as current() and setCurrent() do.
std::mutex currentLock;

MapsServices &currentServices()
{
    // Built on first use, so until setCurrent() is called the defaults of MapsServices apply.
    static MapsServices services;
    return services;
}

} // namespace

MapsServices MapsServices::current()
{
    const std::lock_guard lock(currentLock);
    // The copy is made before the lock is released, so the caller owns its own URLs and a later
    // setCurrent() cannot change them underneath it.
    return currentServices();
}

void MapsServices::setCurrent(MapsServices services)
{
    const std::lock_guard lock(currentLock);
    currentServices() = std::move(services);
}

// Fixes the services for this provider; later calls to MapsServices::setCurrent() then have no
// effect on it.
MapsToolProvider::MapsToolProvider(MapsServices services) : m_services(std::move(services)) {}

QUuid MapsToolProvider::id() const
{
    return builtin::mapsProviderId;
}

QString MapsToolProvider::name() const
{
    // Places and routes come from services over OpenStreetMap's data.
    return builtin::Texts::tr("OpenStreetMap");
}

std::optional<QString> MapsToolProvider::descriptions() const
{
    return QCoreApplication::translate("MapsToolProvider", "Provide map services.");
}

std::optional<QString> MapsToolProvider::group() const
{
    return builtin::systemToolsGroup();
}

QCoro::Task<QList<ToolDefinition>> MapsToolProvider::tools()
{
    using T = FieldSchema::FieldType;
    // The descriptions are marked for the catalogue here and translated in the
    // interface's language when the definitions are made.
    const auto text = [](const char *description) {
        return QCoreApplication::translate("MapsToolProvider", description);
    };
    // Builds one definition. The tool name goes in untranslated because call() compares it
    // literally; only the description passes through the translation.
    const auto tool = [text](const char *name, const char *description, QList<FieldSchema> fields) {
        FunctionProperties schema;
        schema.properties = std::move(fields);
        return ToolDefinition(QString::fromUtf8(name), text(description), schema);
    };
    // Field names stay literal too: they are the keys call() looks up in the arguments, so
    // renaming one here means renaming it there.
    const auto field = [text](const char *name, T type, const char *description) {
        return FieldSchema(QString::fromUtf8(name), type, text(description), false);
    };
    // These descriptions are shared by several tools. The macro only marks the literal for
    // extraction and leaves the pointer untranslated; field() does the translation.
    const char *const latitude = QT_TRANSLATE_NOOP("MapsToolProvider", "Latitude");
    const char *const longitude = QT_TRANSLATE_NOOP("MapsToolProvider", "Longitude");
    const char *const originLatitude = QT_TRANSLATE_NOOP("MapsToolProvider", "Latitude of the origin");
    const char *const originLongitude = QT_TRANSLATE_NOOP("MapsToolProvider", "Longitude of the origin");
    const char *const destinationLatitude = QT_TRANSLATE_NOOP("MapsToolProvider", "Latitude of the destination");
    const char *const destinationLongitude = QT_TRANSLATE_NOOP("MapsToolProvider", "Longitude of the destination");
    // Each tool listed here needs a branch of the same name in call(); one without it would end in
    // the unknown-call error.
    co_return QList<ToolDefinition>{
        tool("geocode_address", QT_TRANSLATE_NOOP("MapsToolProvider", "Convert an address to coordinates"),
             {field("address", T::string, QT_TRANSLATE_NOOP("MapsToolProvider", "The address")),
              field("city", T::string, QT_TRANSLATE_NOOP("MapsToolProvider", "The city"))}),
        tool("reverse_geocode", QT_TRANSLATE_NOOP("MapsToolProvider", "Convert coordinates to an address"),
             {field("latitude", T::number, latitude), field("longitude", T::number, longitude)}),
        tool("calculate_route", QT_TRANSLATE_NOOP("MapsToolProvider", "Plan a route"),
             {field("origin_latitude", T::number, originLatitude), field("origin_longitude", T::number, originLongitude),
              field("destination_latitude", T::number, destinationLatitude),
              field("destination_longitude", T::number, destinationLongitude),
              field("transport_type", T::string,
                    QT_TRANSLATE_NOOP("MapsToolProvider", "Means of transport (walking/driving/transit)"))}),
        tool("search_nearby", QT_TRANSLATE_NOOP("MapsToolProvider", "Search nearby"),
             {field("keywords", T::string, QT_TRANSLATE_NOOP("MapsToolProvider", "Search keywords")),
              field("latitude", T::number, QT_TRANSLATE_NOOP("MapsToolProvider", "Latitude of the centre")),
              field("longitude", T::number, QT_TRANSLATE_NOOP("MapsToolProvider", "Longitude of the centre")),
              field("radius", T::number, QT_TRANSLATE_NOOP("MapsToolProvider", "Search radius (metres)"))}),
        tool("calculate_distance", QT_TRANSLATE_NOOP("MapsToolProvider", "Calculate the distance between two points"),
             {field("origin_latitude", T::number, originLatitude), field("origin_longitude", T::number, originLongitude),
              field("destination_latitude", T::number, destinationLatitude),
              field("destination_longitude", T::number, destinationLongitude)}),
    };
}

// The parameters are taken by value, so they live in the coroutine and remain usable after each
// co_await. Every branch ends by returning or throwing, so none falls through into the next.
QCoro::Task<QString> MapsToolProvider::call(QString toolName, std::optional<QString> argumentText)
{
    // Absent arguments are parsed as empty text. Parsing comes before the tool name is looked at,
    // so bad arguments are reported even for an unknown tool.
    const Json arguments = json::parse(argumentText.value_or(QString()).toUtf8());
    if (!arguments.is_object())
        throw ToolError::invalidArgument(QCoreApplication::translate("MapsToolProvider", "Invalid arguments"));
    // Taken once, before any await, so one call keeps the same URLs even if the settings change
    // while it waits. The argument of value_or() is evaluated in either case, so the shared value
    // is read even when this provider has its own.
    const MapsServices services = m_services.value_or(MapsServices::current());

    if (toolName == QLatin1String("geocode_address")) {
        const auto address = textArgument(arguments, "address");
        if (!address)
            throw ToolError::invalidArgument(QCoreApplication::translate("MapsToolProvider", "The address is missing"));
        const auto city = textArgument(arguments, "city");
        QUrlQuery query;
        // The city is optional and is added to the search text: "10 High Street" and "Ely" are
        // sent as "10 High Street, Ely".
        query.addQueryItem(QStringLiteral("q"), city ? *address + QStringLiteral(", ") + *city : *address);
        query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
        // One hit is enough because geocodeResult() reads only the first entry.
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
        QCoro::Task<Json> fetching = fetchJson(endpoint(services.search, QStringLiteral("/search"), query));
        const Json places = co_await fetching;
        co_return maps::geocodeResult(places);
    }

    if (toolName == QLatin1String("reverse_geocode")) {
        const auto latitude = numberArgument(arguments, "latitude");
        const auto longitude = numberArgument(arguments, "longitude");
        // Tests for presence, not value, so latitude 0 and longitude 0 are accepted.
        if (!latitude || !longitude)
            throw ToolError::invalidArgument(QCoreApplication::translate("MapsToolProvider", "The coordinates are missing"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("lat"), maps::number(*latitude));
        query.addQueryItem(QStringLiteral("lon"), maps::number(*longitude));
        query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
        // Asks for the address broken into parts; reverseGeocodeResult() works from that "address"
        // object and reports no address without it.
        query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
        QCoro::Task<Json> fetching = fetchJson(endpoint(services.search, QStringLiteral("/reverse"), query));
        const Json place = co_await fetching;
        co_return maps::reverseGeocodeResult(place);
    }

    if (toolName == QLatin1String("calculate_route")) {
        const auto originLatitude = numberArgument(arguments, "origin_latitude");
        const auto originLongitude = numberArgument(arguments, "origin_longitude");
        const auto destinationLatitude = numberArgument(arguments, "destination_latitude");
        const auto destinationLongitude = numberArgument(arguments, "destination_longitude");
        const auto transport = textArgument(arguments, "transport_type");
        // The means of transport has to be given as text, even though an unfamiliar value is
        // accepted and falls back to driving.
        if (!originLatitude || !originLongitude || !destinationLatitude || !destinationLongitude || !transport)
            throw ToolError::invalidArgument(QCoreApplication::translate("MapsToolProvider", "The route is missing"));
        // Routing services of this shape know walking and driving; transit and
        // anything else take the driving profile.
        const QString profile = *transport == QLatin1String("walking") ? QStringLiteral("foot") : QStringLiteral("driving");
        // The routing service takes longitude first, the opposite of pointText(). From latitude
        // 52.5, longitude 13.4 to latitude 48.1, longitude 11.6 gives "13.4,52.5;11.6,48.1".
        // Swapping the pairs would still make a valid-looking request, but for other places.
        const QString points = maps::number(*originLongitude) + QLatin1Char(',') + maps::number(*originLatitude) + QLatin1Char(';')
                             + maps::number(*destinationLongitude) + QLatin1Char(',') + maps::number(*destinationLatitude);
        QUrlQuery query;
        // routeResult() builds its instructions from the steps, so they must be requested. The
        // overview geometry is turned off because nothing reads it.
        query.addQueryItem(QStringLiteral("steps"), QStringLiteral("true"));
        query.addQueryItem(QStringLiteral("overview"), QStringLiteral("false"));
        QCoro::Task<Json> fetching = fetchJson(
            endpoint(services.routing, QStringLiteral("/route/v1/%1/%2").arg(profile, points), query));
        const Json answer = co_await fetching;
        // The origin and destination in the answer are the caller's own points, latitude first,
        // not positions snapped to a road by the service.
        co_return maps::routeResult(answer, pointText(*originLatitude, *originLongitude),
                                    pointText(*destinationLatitude, *destinationLongitude));
    }

    if (toolName == QLatin1String("search_nearby")) {
        const auto keywords = textArgument(arguments, "keywords");
        const auto latitude = numberArgument(arguments, "latitude");
        const auto longitude = numberArgument(arguments, "longitude");
        if (!keywords || !latitude || !longitude)
            throw ToolError::invalidArgument(QCoreApplication::translate("MapsToolProvider", "The search arguments are missing"));
        // The radius is in metres, and 1000 applies when it is absent or not a number.
        const double radius = numberArgument(arguments, "radius").value_or(1000.0);
        // The region spans twice the radius each way around the centre.
        const QGeoCoordinate centre(*latitude, *longitude);
        // Each point lies one radius from the centre and gives one edge of a box. With the default
        // of 1000 the box is about 2000 m wide and high, so a place near a corner can be some 1400
        // m away, beyond the radius.
        const QGeoCoordinate north = centre.atDistanceAndAzimuth(radius, 0);
        const QGeoCoordinate south = centre.atDistanceAndAzimuth(radius, 180);
        const QGeoCoordinate east = centre.atDistanceAndAzimuth(radius, 90);
        const QGeoCoordinate west = centre.atDistanceAndAzimuth(radius, 270);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("q"), *keywords);
        query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
        // Needed for the "address" and "city" of each place, which nearbyResult() reads from the
        // address details.
        query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
        // Makes the viewbox a limit; without it the service treats the box as a preference and may
        // return places outside.
        query.addQueryItem(QStringLiteral("bounded"), QStringLiteral("1"));
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
        // Two opposite corners, longitude before latitude: west and north, then east and south.
        query.addQueryItem(QStringLiteral("viewbox"), QStringLiteral("%1,%2,%3,%4")
                                                          .arg(maps::number(west.longitude()), maps::number(north.latitude()),
                                                               maps::number(east.longitude()), maps::number(south.latitude())));
        QCoro::Task<Json> fetching = fetchJson(endpoint(services.search, QStringLiteral("/search"), query));
        const Json places = co_await fetching;
        co_return maps::nearbyResult(places);
    }

    if (toolName == QLatin1String("calculate_distance")) {
        const auto originLatitude = numberArgument(arguments, "origin_latitude");
        const auto originLongitude = numberArgument(arguments, "origin_longitude");
        const auto destinationLatitude = numberArgument(arguments, "destination_latitude");
        const auto destinationLongitude = numberArgument(arguments, "destination_longitude");
        if (!originLatitude || !originLongitude || !destinationLatitude || !destinationLongitude)
            throw ToolError::invalidArgument(QCoreApplication::translate("MapsToolProvider", "The coordinates are missing"));
        // The distance over the earth's surface in metres, not along roads.
        const double distance = QGeoCoordinate(*originLatitude, *originLongitude)
                                    .distanceTo(QGeoCoordinate(*destinationLatitude, *destinationLongitude));
        // compact() throws EncodingError for a number that is not finite; the handler lets control
        // go on to the empty object below, so the call still returns JSON. The duration is derived
        // from the distance alone: 1400 gives about 1000.
        try {
            co_return maps::compact(Json{{"origin_id", pointText(*originLatitude, *originLongitude).toStdString()},
                                   {"dest_id", pointText(*destinationLatitude, *destinationLongitude).toStdString()},
                                   {"distance", distance},
                                   {"duration", distance / 1.4}});
        } catch (const EncodingError &) {
        }
        co_return QStringLiteral("{}");
    }

    throw ToolError::unknownCall();
}

} // namespace velmora

#include "ToolProviders/MapsToolProvider.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/MapsReplies.h"
#include "ToolProviders/ToolError.h"

#include <QGeoCoordinate>
#include <QLocale>
#include <QUrlQuery>

#include <mutex>

namespace velmora {

namespace {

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
    if (answer->head.status != 200)
        throw ToolError::networkError(QStringLiteral("The map service answered %1").arg(answer->head.status));
    try {
        co_return json::parse(answer->body);
    } catch (const DecodingError &) {
    }
    throw ToolError::networkError(QStringLiteral("The map service sent no JSON"));
}

} // namespace

namespace {

std::mutex currentLock;

MapsServices &currentServices()
{
    static MapsServices services;
    return services;
}

} // namespace

MapsServices MapsServices::current()
{
    const std::lock_guard lock(currentLock);
    return currentServices();
}

void MapsServices::setCurrent(MapsServices services)
{
    const std::lock_guard lock(currentLock);
    currentServices() = std::move(services);
}

MapsToolProvider::MapsToolProvider(MapsServices services) : m_services(std::move(services)) {}

QUuid MapsToolProvider::id() const
{
    return builtin::mapsProviderId;
}

QString MapsToolProvider::name() const
{
    // Places and routes come from services over OpenStreetMap's data.
    return builtin::tr("OpenStreetMap");
}

std::optional<QString> MapsToolProvider::descriptions() const
{
    return builtin::tr("Places, addresses and routes from OpenStreetMap");
}

std::optional<QString> MapsToolProvider::group() const
{
    return builtin::systemToolsGroup();
}

QCoro::Task<QList<ToolDefinition>> MapsToolProvider::tools()
{
    using T = FieldSchema::FieldType;
    const auto tool = [](const char *name, const char *description, QList<FieldSchema> fields) {
        FunctionProperties schema;
        schema.properties = std::move(fields);
        return ToolDefinition(QString::fromUtf8(name), QString::fromUtf8(description), schema);
    };
    const auto field = [](const char *name, T type, const char *description) {
        return FieldSchema(QString::fromUtf8(name), type, QString::fromUtf8(description), false);
    };
    co_return QList<ToolDefinition>{
        tool("geocode_address", "将地址转换为坐标",
             {field("address", T::string, "地址信息"), field("city", T::string, "城市信息")}),
        tool("reverse_geocode", "将坐标转换为地址信息",
             {field("latitude", T::number, "纬度"), field("longitude", T::number, "经度")}),
        tool("calculate_route", "计算路线规划",
             {field("origin_latitude", T::number, "起点纬度"), field("origin_longitude", T::number, "起点经度"),
              field("destination_latitude", T::number, "终点纬度"), field("destination_longitude", T::number, "终点经度"),
              field("transport_type", T::string, "交通方式(walking/driving/transit)")}),
        tool("search_nearby", "周边搜索",
             {field("keywords", T::string, "搜索关键词"), field("latitude", T::number, "中心点纬度"),
              field("longitude", T::number, "中心点经度"), field("radius", T::number, "搜索半径(米)")}),
        tool("calculate_distance", "计算两点之间的距离",
             {field("origin_latitude", T::number, "起点纬度"), field("origin_longitude", T::number, "起点经度"),
              field("destination_latitude", T::number, "终点纬度"), field("destination_longitude", T::number, "终点经度")}),
    };
}

QCoro::Task<QString> MapsToolProvider::call(QString toolName, std::optional<QString> argumentText)
{
    const Json arguments = json::parse(argumentText.value_or(QString()).toUtf8());
    if (!arguments.is_object())
        throw ToolError::invalidArgument(QStringLiteral("无效参数"));
    const MapsServices services = m_services.value_or(MapsServices::current());

    if (toolName == QLatin1String("geocode_address")) {
        const auto address = textArgument(arguments, "address");
        if (!address)
            throw ToolError::invalidArgument(QStringLiteral("缺少address参数"));
        const auto city = textArgument(arguments, "city");
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("q"), city ? *address + QStringLiteral(", ") + *city : *address);
        query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
        QCoro::Task<Json> fetching = fetchJson(endpoint(services.search, QStringLiteral("/search"), query));
        const Json places = co_await fetching;
        co_return maps::geocodeResult(places);
    }

    if (toolName == QLatin1String("reverse_geocode")) {
        const auto latitude = numberArgument(arguments, "latitude");
        const auto longitude = numberArgument(arguments, "longitude");
        if (!latitude || !longitude)
            throw ToolError::invalidArgument(QStringLiteral("缺少坐标参数"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("lat"), maps::number(*latitude));
        query.addQueryItem(QStringLiteral("lon"), maps::number(*longitude));
        query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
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
        if (!originLatitude || !originLongitude || !destinationLatitude || !destinationLongitude || !transport)
            throw ToolError::invalidArgument(QStringLiteral("缺少路线参数"));
        // Routing services of this shape know walking and driving; transit and
        // anything else take the driving profile.
        const QString profile = *transport == QLatin1String("walking") ? QStringLiteral("foot") : QStringLiteral("driving");
        const QString points = maps::number(*originLongitude) + QLatin1Char(',') + maps::number(*originLatitude) + QLatin1Char(';')
                             + maps::number(*destinationLongitude) + QLatin1Char(',') + maps::number(*destinationLatitude);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("steps"), QStringLiteral("true"));
        query.addQueryItem(QStringLiteral("overview"), QStringLiteral("false"));
        QCoro::Task<Json> fetching = fetchJson(
            endpoint(services.routing, QStringLiteral("/route/v1/%1/%2").arg(profile, points), query));
        const Json answer = co_await fetching;
        co_return maps::routeResult(answer, pointText(*originLatitude, *originLongitude),
                                    pointText(*destinationLatitude, *destinationLongitude));
    }

    if (toolName == QLatin1String("search_nearby")) {
        const auto keywords = textArgument(arguments, "keywords");
        const auto latitude = numberArgument(arguments, "latitude");
        const auto longitude = numberArgument(arguments, "longitude");
        if (!keywords || !latitude || !longitude)
            throw ToolError::invalidArgument(QStringLiteral("缺少搜索参数"));
        const double radius = numberArgument(arguments, "radius").value_or(1000.0);
        // The region spans twice the radius each way around the centre.
        const QGeoCoordinate centre(*latitude, *longitude);
        const QGeoCoordinate north = centre.atDistanceAndAzimuth(radius, 0);
        const QGeoCoordinate south = centre.atDistanceAndAzimuth(radius, 180);
        const QGeoCoordinate east = centre.atDistanceAndAzimuth(radius, 90);
        const QGeoCoordinate west = centre.atDistanceAndAzimuth(radius, 270);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("q"), *keywords);
        query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
        query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
        query.addQueryItem(QStringLiteral("bounded"), QStringLiteral("1"));
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("50"));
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
            throw ToolError::invalidArgument(QStringLiteral("缺少坐标参数"));
        const double distance = QGeoCoordinate(*originLatitude, *originLongitude)
                                    .distanceTo(QGeoCoordinate(*destinationLatitude, *destinationLongitude));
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

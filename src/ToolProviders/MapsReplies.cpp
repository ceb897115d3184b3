/*
 * Turns the parsed JSON of a map service into the text a tool call returns: a fixed "No ... found"
 * sentence or a compact JSON object. The result functions check the shape of what they are given,
 * pick fields through the small readers in the unnamed namespace, and hand the object they built
 * to compact(). A nearby search has no such sentence: it answers with an empty "pois" list
 * instead. Nothing is kept between calls except one constant null value.
 */
#include "ToolProviders/MapsReplies.h"

#include "Foundation/Json.h"
#include "ToolProviders/MapsToolProvider.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace velmora {

namespace maps {

namespace {

// Tries the keys in order and returns the first that holds non-empty text, so their order is a
// preference: for {"city", "town"}, an empty "city" and a "town" of "Ely" give "Ely".
std::optional<QString> firstText(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_string() && !it->get<std::string>().empty())
            return QString::fromStdString(it->get<std::string>());
    }
    return std::nullopt;
}

// Reads a coordinate sent either as a JSON number or as text such as "52.5". A missing one gives
// NaN rather than 0, because 0 is a valid latitude and longitude and could not be told apart.
double coordinate(const Json &place, const char *key)
{
    const auto it = place.find(key);
    if (it == place.end())
        return qQNaN();
    if (it->is_number())
        return it->get<double>();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toDouble();
    return qQNaN();
}

// A member of the kind asked for; anything else (absent, another kind, a
// value that is no object) reads as empty, as a service's answer may be.
const Json &member(const Json &object, const char *key)
{
    // Static, so that the reference returned on a miss stays valid after the function ends. On a
    // hit the reference points into the object passed in, which must outlive it.
    static const Json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

QString textMember(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Zero stands for a missing or non-numeric value, so a reader of the result cannot tell it from a
// real zero.
double numberMember(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    return value.is_number() ? value.get<double>() : 0.0;
}

// Joins type, modifier and road: "turn", "left" and "High Street" give "turn left onto High
// Street". For "depart" and "arrive" the modifier is dropped, and "arrive" takes " at " before the
// road.
QString instruction(const Json &step)
{
    const Json &maneuver = member(step, "maneuver");
    QString type = textMember(maneuver, "type");
    const QString modifier = textMember(maneuver, "modifier");
    const QString road = textMember(step, "name");
    QString text = type;
    if (!modifier.isEmpty() && type != QLatin1String("depart") && type != QLatin1String("arrive"))
        text += QLatin1Char(' ') + modifier;
    if (!road.isEmpty())
        text += (type == QLatin1String("arrive") ? QStringLiteral(" at ") : QStringLiteral(" onto ")) + road;
    return text;
}

} // namespace

QString number(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A whole number gets ".0", so 52 is written "52.0". Text with an exponent is left alone, and
    // the test for 'n' does the same for "nan" and "inf".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

QString compact(const Json &value)
{
    return QString::fromUtf8(json::dump(value));
}

QString geocodeResult(const Json &places)
{
    if (!places.is_array() || places.empty())
        return QStringLiteral("No location found");
    const double latitude = coordinate(places[0], "lat");
    const double longitude = coordinate(places[0], "lon");
    // This must come before compact(), which throws for a number that is not finite; a place
    // without coordinates counts as not found.
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return QStringLiteral("No location found");
    return compact(Json{{"latitude", latitude}, {"longitude", longitude}});
}

QString reverseGeocodeResult(const Json &place)
{
    const auto details = place.is_object() ? place.find("address") : place.end();
    if (!place.is_object() || details == place.end() || !details->is_object())
        return QStringLiteral("No address found for this location");
    Json address = Json::object();
    QStringList formatted;
    // Each row maps one output key to the source keys tried for it. Row order is also the order in
    // the formatted address, from the largest area to the house number.
    const struct {
        const char *key;
        std::initializer_list<const char *> sources;
        bool formatted;
    } parts[] = {
        {"country", {"country"}, false},
        {"province", {"state", "province", "region"}, true},
        {"city", {"city", "town", "village", "municipality"}, true},
        {"district", {"city_district", "district", "suburb", "borough"}, true},
        {"street", {"road", "pedestrian", "street"}, true},
        {"streetNumber", {"house_number"}, true},
        {"postalCode", {"postcode"}, false},
    };
    for (const auto &part : parts) {
        if (const auto value = firstText(*details, part.sources)) {
            address[part.key] = value->toStdString();
            // Country and postcode get their own keys but stay out of the joined text: state
            // "England", town "Ely" and road "High Street" give "England, Ely, High Street".
            if (part.formatted)
                formatted.append(*value);
        }
    }
    address["formattedAddress"] = formatted.join(QStringLiteral(", ")).toStdString();
    return compact(Json{{"addressComponent", std::move(address)}});
}

QString routeResult(const Json &answer, const QString &origin, const QString &destination)
{
    const auto routes = answer.is_object() ? answer.find("routes") : answer.end();
    if (!answer.is_object() || routes == answer.end() || !routes->is_array() || routes->empty())
        return QStringLiteral("No route found");
    const Json &route = (*routes)[0];
    if (!route.is_object())
        return QStringLiteral("No route found");
    Json steps = Json::array();
    const Json &legs = member(route, "legs");
    // Anything but an array is replaced by an empty one, so the loop is skipped and the route
    // still gets its totals. Steps of all legs go into one flat list.
    for (const auto &leg : legs.is_array() ? legs : Json::array()) {
        const Json &legSteps = member(leg, "steps");
        for (const auto &step : legSteps.is_array() ? legSteps : Json::array()) {
            if (step.is_object())
                steps.push_back(Json{{"instructions", instruction(step).toStdString()},
                                     {"distance", numberMember(step, "distance")}});
        }
    }
    return compact(Json{{"distance", numberMember(route, "distance")},
                        {"duration", numberMember(route, "duration")},
                        {"steps", std::move(steps)},
                        {"origin", origin.toStdString()},
                        {"destination", destination.toStdString()}});
}

QString nearbyResult(const Json &places)
{
    Json pois = Json::array();
    for (const auto &place : places.is_array() ? places : Json::array()) {
        if (!place.is_object())
            continue;
        // The location is text, so a missing coordinate does not make compact() throw here as a
        // NaN number would.
        Json poi{{"name", firstText(place, {"name"}).value_or(QString()).toStdString()},
                 {"location", MapsToolProvider::pointText(coordinate(place, "lat"), coordinate(place, "lon")).toStdString()}};
        const Json details = place.value("address", Json::object());
        if (const auto street = firstText(details, {"road", "pedestrian"}))
            poi["address"] = street->toStdString();
        if (const auto city = firstText(details, {"city", "town", "village"}))
            poi["city"] = city->toStdString();
        if (const auto phone = firstText(place.value("extratags", Json::object()), {"phone", "contact:phone"}))
            poi["phone"] = phone->toStdString();
        if (const auto type = firstText(place, {"type", "category"}))
            poi["type"] = type->toStdString();
        pois.push_back(std::move(poi));
    }
    return compact(Json{{"pois", std::move(pois)}});
}

} // namespace maps

// Latitude comes first: 52.5 and 13 give "52.5,13.0".
QString MapsToolProvider::pointText(double latitude, double longitude)
{
    return maps::number(latitude) + QLatin1Char(',') + maps::number(longitude);
}

} // namespace velmora

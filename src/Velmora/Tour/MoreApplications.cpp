/*
 * Reads a JSON list from a file and turns its usable entries into maps for QML. Construction and
 * every change of source load again, replacing the whole list and signalling even when the result
 * is empty.
 */
#include "Velmora/Tour/MoreApplications.h"

#include "Foundation/Json.h"

#include <QFile>
#include <QUrl>

namespace velmora::tour {

MoreApplications::MoreApplications(QObject *parent) : QObject(parent)
{
    load();
}

void MoreApplications::setSource(const QString &source)
{
    if (m_source == source)
        return;
    m_source = source;
    load();
}

void MoreApplications::load()
{
    QFile file(m_source);
    m_entries = file.open(QIODevice::ReadOnly) ? decode(file.readAll()) : QVariantList();
    Q_EMIT entriesChanged();
}

QVariantList MoreApplications::decode(const QByteArray &json)
{
    // With exceptions turned off, malformed text yields a discarded value, which is no array and
    // so gives an empty list.
    const nlohmann::json list = nlohmann::json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    QVariantList entries;
    if (!list.is_array())
        return entries;
    auto field = [](const nlohmann::json &entry, const char *key) {
        const auto it = entry.find(key);
        // A missing key and a value that is not a string both read as empty text, so an odd field
        // cannot throw.
        return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    for (const nlohmann::json &entry : list) {
        if (!entry.is_object())
            continue;
        const QString name = field(entry, "name");
        const QUrl url(field(entry, "url"), QUrl::StrictMode);
        if (name.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
            continue;
        // Icons come from the application's resources: a list never makes it fetch anything.
        QString icon = field(entry, "icon");
        // A path such as ":/a.png" becomes "qrc:/a.png", the form QML loads as a URL; any other
        // form but "qrc:/" is cleared, and the entry stays without an icon.
        if (icon.startsWith(QLatin1String(":/")))
            icon.prepend(QLatin1String("qrc"));
        else if (!icon.startsWith(QLatin1String("qrc:/")))
            icon.clear();
        entries.append(QVariantMap{{QStringLiteral("icon"), icon},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("summary"), field(entry, "summary")},
                                   {QStringLiteral("url"), url}});
    }
    return entries;
}

} // namespace velmora::tour

/*
 * Turns saved download states into JSON and back. Encoding writes one object per state in list
 * order; decoding checks the array, each record and each field as it goes and throws at the first
 * mismatch. Both date helpers work in UTC with whole seconds, so a date loses its milliseconds
 * when saved and may no longer equal the original.
 */
#include "Velmora/LocalModels/PersistedDownloadState.h"

#include "Foundation/Json.h"

#include <QRegularExpression>

namespace velmora {

namespace {

QString dateText(const QDateTime &date)
{
    // Converted first, because the Z is literal text: 12:00:00+02:00 must be written as 10:00:00Z.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// An internet date-time with whole seconds; an offset other than Z is taken
// too. Fractional seconds are refused, as the format is written without them.
QDateTime parseDate(const OrderedJson &record, const char *key)
{
    const QString text = json::required<QString>(record, key);
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})")));
    QDateTime date;
    // The pattern checks only the shape; fromString then refuses dates such as month 13. Either
    // way the date stays invalid, and the throw below covers both.
    if (form.match(text).hasMatch())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        throw DecodingError(DecodingError::Kind::DataCorrupted, QString::fromLatin1(key),
                            QStringLiteral("Expected date string to be ISO8601-formatted."));
    }
    // An offset is folded into UTC, so 12:00:00+02:00 and 10:00:00Z load as the same value.
    return date.toUTC();
}

} // namespace

QByteArray PersistedDownloadState::encode(const QList<PersistedDownloadState> &states)
{
    OrderedJson list = OrderedJson::array();
    for (const PersistedDownloadState &s : states) {
        OrderedJson record = OrderedJson::object();
        record["taskId"] = s.taskId.toStdString();
        record["modelId"] = s.modelId.toStdString();
        record["modelType"] = s.modelType.toStdString();
        record["status"] = s.status.toStdString();
        // An absent value leaves its key out, which decode reads back as absent; a count of zero
        // is still written.
        if (s.downloadedBytes)
            record["downloadedBytes"] = *s.downloadedBytes;
        if (s.totalBytes)
            record["totalBytes"] = *s.totalBytes;
        if (s.tempFilePath)
            record["tempFilePath"] = s.tempFilePath->toStdString();
        record["createdAt"] = dateText(s.createdAt).toStdString();
        record["lastUpdatedAt"] = dateText(s.lastUpdatedAt).toStdString();
        list.push_back(std::move(record));
    }
    return json::dump(list);
}

QList<PersistedDownloadState> PersistedDownloadState::decode(const QByteArray &text)
{
    const OrderedJson list = json::parseOrdered(text);
    if (!list.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QString(), QStringLiteral("Expected an array."));
    // Filled locally, so a throw part way through hands no partial list to the caller.
    QList<PersistedDownloadState> states;
    for (const OrderedJson &record : list) {
        if (!record.is_object())
            throw DecodingError(DecodingError::Kind::TypeMismatch, QString(), QStringLiteral("Expected an object."));
        PersistedDownloadState s;
        s.taskId = json::required<QString>(record, "taskId");
        s.modelId = json::required<QString>(record, "modelId");
        s.modelType = json::required<QString>(record, "modelType");
        s.status = json::required<QString>(record, "status");
        s.downloadedBytes = json::optional<qint64>(record, "downloadedBytes");
        s.totalBytes = json::optional<qint64>(record, "totalBytes");
        s.tempFilePath = json::optional<QString>(record, "tempFilePath");
        s.createdAt = parseDate(record, "createdAt");
        s.lastUpdatedAt = parseDate(record, "lastUpdatedAt");
        states.append(std::move(s));
    }
    return states;
}

} // namespace velmora

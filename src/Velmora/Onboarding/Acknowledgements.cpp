/*
 * Turns an XML property list of libraries into the flat rows of a list model. loadPackages() reads
 * the file and passes its bytes to decodeLicenses(), which walks the XML as a stream and throws at
 * the first thing out of place. Only a complete result reaches the rows: one name row for each
 * library, followed by its licence text as cut by pieces(). Failures at any of these steps end in
 * one catch, which logs the detail and shows a general message.
 */
#include "Velmora/Onboarding/Acknowledgements.h"

#include "Foundation/Error.h"
#include "Foundation/Logger.h"

#include <QFile>
#include <QXmlStreamReader>

namespace velmora {

namespace {

Logger &logger()
{
    static Logger log(QStringLiteral("Acknowledgements"));
    return log;
}

[[noreturn]] void fail(const QString &why)
{
    throw Error(why);
}

// At a start element: skips it with everything inside.
void skipValue(QXmlStreamReader &xml) { xml.skipCurrentElement(); }

// Expects the reader on the start of a dictionary and leaves it at the matching end, so the
// caller's loop finds the next entry. Keys and values are siblings that must alternate. A key that
// occurs twice keeps its last value.
License readDict(QXmlStreamReader &xml)
{
    std::optional<QString> license, name, type, version;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key")
            fail(QStringLiteral("a dictionary holds a value without a key"));
        // This consumes the key's end tag as well, so the next start element is the value.
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement())
            fail(QStringLiteral("the key \"%1\" has no value").arg(key));
        std::optional<QString> *slot = key == u"FooterText" ? &license
                                       : key == u"Title"    ? &name
                                       : key == u"Type"     ? &type
                                       : key == u"Version"  ? &version
                                                            : nullptr;
        // The whole value has to be consumed, nested content included; otherwise the loop would
        // step into it and take inner elements for keys of this dictionary.
        if (!slot) {
            skipValue(xml);
            continue;
        }
        if (xml.name() != u"string")
            fail(QStringLiteral("\"%1\" is not a string").arg(key));
        *slot = xml.readElementText();
    }
    // The optionals tell a missing key from an empty string: an empty "Title" is accepted, an
    // absent one is refused.
    for (const auto &[value, key] : {std::pair{&license, "FooterText"}, {&name, "Title"}, {&type, "Type"}})
        if (!*value)
            fail(QStringLiteral("an entry has no \"%1\"").arg(QLatin1String(key)));
    return {*license, *name, *type, version.value_or(QString())};
}

} // namespace

std::vector<License> decodeLicenses(const QByteArray &data)
{
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != u"plist")
        fail(QStringLiteral("not a property list"));
    if (!xml.readNextStartElement() || xml.name() != u"array")
        fail(QStringLiteral("the list is not an array"));
    std::vector<License> licenses;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"dict")
            fail(QStringLiteral("an entry is not a dictionary"));
        licenses.push_back(readDict(xml));
    }
    // Broken or truncated XML ends the loop just as the end of the array does. Without this check
    // the entries read so far would pass for the whole list.
    if (xml.hasError())
        fail(xml.errorString());
    return licenses;
}

AcknowledgementsModel::AcknowledgementsModel(QObject *parent) : AcknowledgementsModel(defaultPath(), parent) {}

// Only keeps the path; the model has no rows until loadPackages() is called.
AcknowledgementsModel::AcknowledgementsModel(QString path, QObject *parent)
    : QAbstractListModel(parent), m_path(std::move(path))
{
}

void AcknowledgementsModel::loadPackages()
{
    QFile file(m_path);
    // Decoded into a local list first, so an exception leaves the rows and the package count
    // untouched.
    std::vector<License> licenses;
    try {
        if (!file.exists())
            fail(QStringLiteral("%1 is missing").arg(m_path));
        if (!file.open(QIODevice::ReadOnly))
            fail(file.errorString());
        licenses = decodeLicenses(file.readAll());
    } catch (const std::exception &e) {
        VLOG_ERROR(logger(), velmora::errorMessage(e));
        m_errorMessage = tr("The list of libraries could not be read.");
        // Sent on failure too, because it is the change signal of errorMessage.
        Q_EMIT loaded();
        return;
    }
    VLOG_INFO(logger(), QStringLiteral("succeed"));
    // Views must not read rows while they are replaced, so clearing and refilling both stay
    // between the begin and end calls.
    beginResetModel();
    m_rows.clear();
    for (const License &license : licenses) {
        m_rows.push_back({true, license.name, license.version, license.type});
        // An empty licence text gives no pieces, and the library then has its name row alone.
        for (const QString &piece : pieces(license.license))
            m_rows.push_back({false, piece, {}, {}});
    }
    endResetModel();
    m_packageCount = int(licenses.size());
    m_errorMessage.clear();
    Q_EMIT loaded();
}

QStringList AcknowledgementsModel::names() const
{
    QStringList names;
    for (const Row &row : m_rows)
        if (row.name)
            names << row.text;
    return names;
}

// Joins paragraphs greedily while they fit, separators counted. With maxLength 10, paragraphs of
// 4, 4 and 2 characters give two pieces: 4 + 2 + 4 = 10 still fits, but 10 + 2 + 2 = 14 does not,
// so the last one starts a new piece.
QStringList AcknowledgementsModel::pieces(const QString &text, qsizetype maxLength)
{
    QStringList pieces;
    QString current;
    const auto flush = [&] {
        if (!current.isEmpty())
            pieces << current;
        current.clear();
    };
    // The separator is added only between parts of one piece and is dropped at a cut. A part
    // longer than maxLength is not split: it becomes a piece over the limit.
    const auto add = [&](const QString &part, QStringView separator) {
        if (!current.isEmpty() && current.size() + separator.size() + part.size() > maxLength)
            flush();
        if (!current.isEmpty())
            current += separator;
        current += part;
    };
    for (const QString &paragraph : text.split(QStringLiteral("\n\n"))) {
        if (paragraph.size() <= maxLength) {
            add(paragraph, u"\n\n");
            continue;
        }
        // One paragraph longer than a piece: whole lines, in pieces of their own.
        flush();
        for (const QString &line : paragraph.split(u'\n'))
            add(line, u"\n");
        flush();
    }
    flush();
    return pieces;
}

int AcknowledgementsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, being a row itself, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AcknowledgementsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    switch (role) {
    case KindRole:
        return row.name ? QStringLiteral("name") : QStringLiteral("licence");
    case TextRole:
    case Qt::DisplayRole:
        return row.text;
    // Empty for licence rows, as is the licence role; loadPackages() fills both for name rows
    // only.
    case VersionRole:
        return row.version;
    case LicenceRole:
        return row.licence;
    default:
        return {};
    }
}

QHash<int, QByteArray> AcknowledgementsModel::roleNames() const
{
    // Replaces the base class's names instead of extending them, so QML reaches the text as
    // "text", not as "display".
    return {{KindRole, "kind"}, {TextRole, "text"}, {VersionRole, "version"}, {LicenceRole, "licence"}};
}

} // namespace velmora

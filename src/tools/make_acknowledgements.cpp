// velmora-acknowledgements [--root NAME=DIR]... TABLE OUTPUT DEPFILE
//
// TABLE (src/Velmora/Onboarding/acknowledgements.tsv, which describes its
// columns) names each library, its licence, where its version and where its
// licence text come from. OUTPUT becomes an XML property list: an array of
// dictionaries with the strings "Title", "Type" (the licence), "Version" and
// "FooterText" (the licence text), in table order. DEPFILE lists every file
// read, so that the list is written again when a package changes.
//
// A Debian copyright file is mostly packaging metadata (which files of the
// source carry which licence, what was left out of the source package, who
// packaged it): only the copyright notice and the licence text are taken from
// it, or the full text of a common licence that it merely points to. A source
// that is missing or holds no text fails the run, so the list is never
// missing a licence.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <algorithm>
#include <stdexcept>

namespace {

const QString kDebianDoc = QStringLiteral("/usr/share/doc");
const QString kCommonLicenses = QStringLiteral("/usr/share/common-licenses");

struct Failure : std::runtime_error {
    explicit Failure(const QString &why) : std::runtime_error(why.toStdString()) {}
};

class Sources {
public:
    explicit Sources(QHash<QString, QString> roots) : m_roots(std::move(roots)) {}

    const QStringList &read() const { return m_read; }

    QString version(const QString &spec)
    {
        const auto [kind, where] = split(spec);
        if (kind == u"debian")
            return debianVersion(where);
        if (kind == u"npm") {
            const QJsonObject package =
                QJsonDocument::fromJson(file(root(QStringLiteral("npm")) + u'/' + where + QStringLiteral("/package.json"))).object();
            const QString version = package.value(QStringLiteral("version")).toString();
            if (version.isEmpty())
                throw Failure(QStringLiteral("the npm package %1 has no version").arg(where));
            return version;
        }
        if (kind == u"pkgconfig") {
            const auto [base, path] = split(where);
            static const QRegularExpression line(QStringLiteral("^Version:\\s*(\\S+)"),
                                                 QRegularExpression::MultilineOption);
            const auto match = line.match(QString::fromUtf8(file(root(base) + u'/' + path)));
            if (!match.hasMatch())
                throw Failure(QStringLiteral("%1 has no Version").arg(where));
            return match.captured(1);
        }
        throw Failure(QStringLiteral("no version source of the kind \"%1\"").arg(kind));
    }

    QString text(const QString &spec)
    {
        QStringList parts;
        for (const QString &one : spec.split(QStringLiteral(" + "))) {
            const QString part = oneText(one.trimmed()).trimmed();
            if (part.isEmpty())
                throw Failure(QStringLiteral("%1 holds no text").arg(one));
            parts << part;
        }
        return parts.join(QStringLiteral("\n\n"));
    }

private:
    static std::pair<QString, QString> split(const QString &spec)
    {
        const qsizetype colon = spec.indexOf(u':');
        if (colon <= 0)
            throw Failure(QStringLiteral("not a source: %1").arg(spec));
        return {spec.left(colon), spec.mid(colon + 1)};
    }

    QString root(const QString &name) const
    {
        const QString dir = m_roots.value(name);
        if (dir.isEmpty())
            throw Failure(QStringLiteral("no --root %1=DIR").arg(name));
        return dir;
    }

    QByteArray file(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("cannot read %1").arg(path));
        m_read << path;
        return f.readAll();
    }

    // The installed package a name or glob means: the first whose
    // documentation folder holds a copyright file.
    QString package(const QString &pattern) const
    {
        QStringList names = QDir(kDebianDoc).entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : std::as_const(names))
            if (QFile::exists(kDebianDoc + u'/' + name + QStringLiteral("/copyright")))
                return name;
        throw Failure(QStringLiteral("no installed package %1").arg(pattern));
    }

    QString copyright(const QString &pattern)
    {
        return QString::fromUtf8(file(kDebianDoc + u'/' + package(pattern) + QStringLiteral("/copyright")));
    }

    // The upstream part of the package's version: no epoch, no Debian
    // revision, no repacking suffix ("6.4.2+dfsg-10" is 6.4.2).
    QString debianVersion(const QString &pattern)
    {
        const QString name = package(pattern);
        // An upgrade rewrites the copyright file too: it stands for the version here.
        m_read << kDebianDoc + u'/' + name + QStringLiteral("/copyright");
        QProcess query;
        query.start(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Version}\\n"), name});
        if (!query.waitForFinished(30000) || query.exitCode() != 0)
            throw Failure(QStringLiteral("dpkg-query knows no version of %1").arg(name));
        QString version = QString::fromUtf8(query.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
        if (const qsizetype epoch = version.indexOf(u':'); epoch >= 0)
            version = version.mid(epoch + 1);
        if (const qsizetype revision = version.lastIndexOf(u'-'); revision > 0)
            version.truncate(revision);
        static const QRegularExpression repacked(QStringLiteral("[+~].*$"));
        version.remove(repacked);
        if (version.isEmpty())
            throw Failure(QStringLiteral("dpkg-query knows no version of %1").arg(name));
        return version;
    }

    QString oneText(const QString &spec)
    {
        const auto [kind, where] = split(spec);
        if (kind == u"common")
            return QString::fromUtf8(file(kCommonLicenses + u'/' + where));
        if (kind == u"dep5")
            return dep5(where);
        // PATH|FIRST|LAST: a part of the file.
        const QStringList parts = where.split(u'|');
        if (parts.size() > 3 || parts.contains(QString()))
            throw Failure(QStringLiteral("not PATH[|FIRST[|LAST]]: %1").arg(where));
        QString text;
        if (kind == u"debian") {
            // All of it would be mostly packaging metadata.
            if (parts.size() < 2)
                throw Failure(QStringLiteral("debian:%1 names no lines of the copyright file").arg(where));
            text = copyright(parts[0]);
        } else if (kind == u"file") {
            text = QString::fromUtf8(file(parts[0]));
        } else {
            text = QString::fromUtf8(file(root(kind) + u'/' + parts[0]));
        }
        return parts.size() < 2 ? text : excerpt(text, parts[1], parts.value(2), spec);
    }

    // A paragraph of a machine-readable copyright file: its fields, with the
    // continuation lines of each (" ." is an empty line) joined to its value.
    struct Paragraph {
        QHash<QString, QString> fields;
        QString value(const QString &name) const { return fields.value(name); }
    };

    static QList<Paragraph> paragraphs(const QString &text)
    {
        QList<Paragraph> all;
        Paragraph current;
        QString field;
        const auto flush = [&] {
            if (!current.fields.isEmpty())
                all << current;
            current = {};
            field.clear();
        };
        for (const QString &line : text.split(u'\n')) {
            if (line.trimmed().isEmpty()) {
                flush();
            } else if (line.front().isSpace()) {
                if (field.isEmpty())
                    continue;
                const QString rest = line.mid(1);
                current.fields[field] += u'\n' + (rest.trimmed() == u"." ? QString() : rest);
            } else if (const qsizetype colon = line.indexOf(u':'); colon > 0) {
                field = line.left(colon).trimmed();
                current.fields[field] = line.mid(colon + 1).trimmed();
            }
        }
        flush();
        return all;
    }

    // Copyright of the "Files: *" paragraph, then the licence's text.
    QString dep5(const QString &where)
    {
        const qsizetype colon = where.indexOf(u':');
        const QString pattern = colon < 0 ? where : where.left(colon);
        const QString text = copyright(pattern);
        if (!text.startsWith(QLatin1String("Format:")))
            throw Failure(QStringLiteral("the copyright file of %1 is not machine-readable").arg(pattern));
        const QList<Paragraph> all = paragraphs(text);
        const Paragraph *main = nullptr;
        for (const Paragraph &p : all)
            if (!main && p.value(QStringLiteral("Files")).split(QRegularExpression(QStringLiteral("\\s+"))).contains(u"*"))
                main = &p;
        if (!main)
            throw Failure(QStringLiteral("the copyright file of %1 has no \"Files: *\"").arg(pattern));

        const auto licenceOf = [](const Paragraph &p) {
            const QString value = p.value(QStringLiteral("License"));
            const qsizetype end = value.indexOf(u'\n');
            return std::pair{(end < 0 ? value : value.left(end)).trimmed(), end < 0 ? QString() : value.mid(end + 1)};
        };
        const QString id = colon < 0 ? licenceOf(*main).first : where.mid(colon + 1);
        // The licence's text: in the main paragraph, else in a paragraph of its own.
        QString body;
        if (const auto [mainId, mainBody] = licenceOf(*main); mainId == id)
            body = mainBody;
        for (const Paragraph &p : all) {
            if (!body.trimmed().isEmpty())
                break;
            if (const auto [pid, pbody] = licenceOf(p); pid == id && !p.fields.contains(QStringLiteral("Files")))
                body = pbody;
        }
        if (body.trimmed().isEmpty())
            throw Failure(QStringLiteral("the copyright file of %1 has no text of %2").arg(pattern, id));
        // A text that only points to the full one (the GPL's "On Debian systems...").
        static const QRegularExpression pointer(QStringLiteral("/usr/share/common-licenses/([A-Za-z0-9.+-]+[A-Za-z0-9+])"));
        if (const auto match = pointer.match(body); match.hasMatch())
            body = QString::fromUtf8(file(kCommonLicenses + u'/' + match.captured(1)));

        QStringList holders;
        for (const QString &line : main->value(QStringLiteral("Copyright")).split(u'\n')) {
            const QString holder = line.trimmed();
            if (holder.isEmpty())
                continue;
            holders << (holder.startsWith(QLatin1String("Copyright"), Qt::CaseInsensitive) || holder.startsWith(u'©')
                            ? holder
                            : QStringLiteral("Copyright ") + holder);
        }
        return holders.isEmpty() ? body : holders.join(u'\n') + QStringLiteral("\n\n") + body;
    }

    // The lines from the one that starts with `first` to the one that starts
    // with `last` (or to the end), both included, without a comment leader
    // they all share ("**" in a C header).
    static QString excerpt(const QString &text, const QString &first, const QString &last, const QString &spec)
    {
        const QStringList lines = text.split(u'\n');
        static const QRegularExpression leaders(QStringLiteral("^[\\s*/#]+"));
        const auto startsWith = [&](const QString &line, const QString &start) {
            return QString(line).remove(leaders).startsWith(start);
        };
        qsizetype from = -1;
        for (qsizetype i = 0; i < lines.size() && from < 0; ++i)
            if (startsWith(lines[i], first))
                from = i;
        qsizetype to = lines.size() - 1;
        if (from >= 0 && !last.isEmpty()) {
            to = -1;
            for (qsizetype i = from; i < lines.size() && to < 0; ++i)
                if (startsWith(lines[i], last))
                    to = i;
        }
        if (from < 0 || to < 0)
            throw Failure(QStringLiteral("%1: no line that starts with \"%2\"").arg(spec, from < 0 ? first : last));
        QStringList part = lines.mid(from, to - from + 1);
        for (const QString leader : {QStringLiteral("**"), QStringLiteral("//"), QStringLiteral("#")}) {
            if (!std::all_of(part.begin(), part.end(), [&](const QString &line) { return line.startsWith(leader); }))
                continue;
            for (QString &line : part) {
                line.remove(0, leader.size());
                if (line.startsWith(u' '))
                    line.remove(0, 1);
            }
            break;
        }
        return part.join(u'\n');
    }

    QHash<QString, QString> m_roots;
    QStringList m_read;
};

// XML 1.0 has no place for most control characters (licence texts carry form
// feeds between sections); they become line breaks.
QString xmlSafe(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            c = u'\n';
        else if (u == 0xFFFE || u == 0xFFFF)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString depfilePath(QString path)
{
    return path.replace(u' ', QStringLiteral("\\ "));
}

int fail(const QString &message)
{
    QTextStream(stderr) << "velmora-acknowledgements: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QHash<QString, QString> roots;
    QStringList positional;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == u"--root" && i + 1 < argc) {
            const QString value = QString::fromLocal8Bit(argv[++i]);
            roots.insert(value.section(u'=', 0, 0), value.section(u'=', 1));
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 3)
        return fail(QStringLiteral("usage: velmora-acknowledgements [--root NAME=DIR]... TABLE OUTPUT DEPFILE"));
    QFile table(positional[0]);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(table.fileName()));

    QSaveFile out(positional[1]);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(out.fileName()));
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("array"));

    Sources sources(roots);
    int entries = 0;
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 4 || fields.contains(QString()))
            return fail(QStringLiteral("not a line of name, licence, version and licence text: %1").arg(line));
        QString version, text;
        try {
            version = sources.version(fields[2]);
            text = sources.text(fields[3]);
        } catch (const Failure &failure) {
            return fail(QStringLiteral("%1: %2").arg(fields[0], QString::fromStdString(failure.what())));
        }
        xml.writeStartElement(QStringLiteral("dict"));
        for (const auto &[key, value] : {std::pair{"Title", fields[0]}, {"Type", fields[1]}, {"Version", version},
                                         {"FooterText", xmlSafe(text)}}) {
            xml.writeTextElement(QStringLiteral("key"), QLatin1String(key));
            xml.writeTextElement(QStringLiteral("string"), value);
        }
        xml.writeEndElement();
        ++entries;
    }
    if (entries == 0)
        return fail(QStringLiteral("%1 names no library").arg(table.fileName()));

    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError() || !out.commit())
        return fail(QStringLiteral("cannot write %1").arg(out.fileName()));

    QSaveFile deps(positional[2]);
    if (!deps.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(deps.fileName()));
    QStringList read = sources.read();
    read.removeDuplicates();
    QString rule = depfilePath(positional[1]) + u':';
    for (const QString &path : std::as_const(read))
        rule += QStringLiteral(" \\\n  ") + depfilePath(path);
    deps.write(rule.toUtf8() + '\n');
    if (!deps.commit())
        return fail(QStringLiteral("cannot write %1").arg(deps.fileName()));
    return 0;
}

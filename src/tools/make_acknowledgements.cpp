// velmora-acknowledgements TABLE OUTPUT
//
// TABLE holds one library per line: title, licence type and the path of its
// licence file, separated by tabs. OUTPUT becomes an XML property list: an
// array of dictionaries with the strings "Title", "Type" and "FooterText"
// (the file's text), in table order. A file that cannot be read, or holds no
// text, fails the run, so the list is never missing a licence.

#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamWriter>

namespace {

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

int fail(const QString &message)
{
    QTextStream(stderr) << "velmora-acknowledgements: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return fail(QStringLiteral("usage: velmora-acknowledgements TABLE OUTPUT"));
    QFile table(QString::fromLocal8Bit(argv[1]));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(table.fileName()));

    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(out.fileName()));
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("array"));

    int entries = 0;
    while (!table.atEnd()) {
        const QString line = QString::fromUtf8(table.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 3 || fields[0].isEmpty() || fields[1].isEmpty())
            return fail(QStringLiteral("not a line of title, type and licence file: %1").arg(line));
        QFile licence(fields[2]);
        if (!licence.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1 has no licence text: cannot read %2").arg(fields[0], fields[2]));
        const QString text = QString::fromUtf8(licence.readAll()).trimmed();
        if (text.isEmpty())
            return fail(QStringLiteral("%1 has no licence text: %2 is empty").arg(fields[0], fields[2]));
        xml.writeStartElement(QStringLiteral("dict"));
        xml.writeTextElement(QStringLiteral("key"), QStringLiteral("Title"));
        xml.writeTextElement(QStringLiteral("string"), fields[0]);
        xml.writeTextElement(QStringLiteral("key"), QStringLiteral("Type"));
        xml.writeTextElement(QStringLiteral("string"), fields[1]);
        xml.writeTextElement(QStringLiteral("key"), QStringLiteral("FooterText"));
        xml.writeTextElement(QStringLiteral("string"), xmlSafe(text));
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
    return 0;
}

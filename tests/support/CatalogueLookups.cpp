#include "support/CatalogueLookups.h"

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>

#include <cctype>

namespace velmora::test {

namespace {

QString key(const QString &context, const QString &text)
{
    return context + QStringLiteral(": ") + text;
}

// Every text the catalogue lists, translated or not, except those whose
// source went away.
QSet<QString> catalogueTexts()
{
    QSet<QString> texts;
    const QString catalogue = QStringLiteral(VELMORA_SOURCE_DIR "/translations/velmora_zh_CN.ts");
    for (const CatalogueMessage &message : readCatalogue(catalogue)) {
        if (message.type != u"vanished" && message.type != u"obsolete")
            texts.insert(key(message.context, message.source));
    }
    return texts;
}

} // namespace

QList<CatalogueMessage> readCatalogue(const QString &path)
{
    QList<CatalogueMessage> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            CatalogueMessage message{context, source, {}, xml.attributes().value(QLatin1String("type")).toString(), {}};
            QString text;
            // Up to the translation's end: its text, or its plural forms (each
            // read to its own end).
            while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::EndElement) {
                if (xml.isStartElement())
                    message.forms << xml.readElementText();
                else if (xml.isCharacters())
                    text += xml.text();
            }
            message.translation = message.forms.isEmpty() ? text : message.forms.join(u'\n');
            messages.append(message);
        }
    }
    return messages;
}

CatalogueLookups::CatalogueLookups()
{
    QCoreApplication::installTranslator(this);
}

CatalogueLookups::~CatalogueLookups()
{
    QCoreApplication::removeTranslator(this);
}

QString CatalogueLookups::translate(const char *context, const char *sourceText, const char *, int) const
{
    // Qt's own classes look up their texts in Qt's catalogues; the
    // application's string table (localized()) is asked for texts that come
    // from elsewhere (a model's name), which show as they are without an entry.
    if ((context[0] == 'Q' && std::isupper(static_cast<unsigned char>(context[1])))
        || qstrcmp(context, kApplicationTable) == 0)
        return {};
    const QString lookup = key(QString::fromUtf8(context), QString::fromUtf8(sourceText));
    std::lock_guard lock(m_lock);
    if (!m_seen.contains(lookup))
        m_seen.append(lookup);
    return {};
}

QStringList CatalogueLookups::seen() const
{
    std::lock_guard lock(m_lock);
    return m_seen;
}

QStringList CatalogueLookups::missing() const
{
    static const QSet<QString> listed = catalogueTexts();
    QStringList absent;
    for (const QString &lookup : seen()) {
        if (!listed.contains(lookup))
            absent.append(lookup);
    }
    return absent;
}

} // namespace velmora::test

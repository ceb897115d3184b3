#pragma once

// The texts the code looks up while one of these lives, and which of them the
// interface's catalogue (translations/velmora_zh_CN.ts, where lupdate gathers
// the sources' texts) does not list under the context they were looked up in:
// such a text can never be translated, whatever the catalogue is given. The
// lookups of Qt's own classes (QGuiApplication, QNativeSocketEngine, ...) and
// those of the application's string table are left out.

#include <QSet>
#include <QStringList>
#include <QTranslator>

#include <mutex>

namespace velmora::test {

// The context of the application's string table (velmora::localized()): texts
// that come from elsewhere are looked up in it, shown as they are when it has
// no entry for them.
inline constexpr char kApplicationTable[] = "Localizable";

// One message of a catalogue file (.ts): type is "unfinished", "vanished",
// "obsolete" or empty for a finished translation. A plural text has its
// translation in forms, one a plural form, and translation joins them.
struct CatalogueMessage {
    QString context;
    QString source;
    QString translation;
    QString type;
    QStringList forms;
};
// Every message of the file, empty when it cannot be read.
QList<CatalogueMessage> readCatalogue(const QString &path);

class CatalogueLookups : public QTranslator {
public:
    CatalogueLookups();
    ~CatalogueLookups() override;

    // Records the lookup and translates nothing.
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }

    // "context: text" of every lookup, in the order first made.
    QStringList seen() const;
    // Those the catalogue does not list.
    QStringList missing() const;

private:
    mutable std::mutex m_lock;
    mutable QStringList m_seen;
};

} // namespace velmora::test

#pragma once

// The acknowledgements: the libraries Velmora is built with, their versions,
// licences and licence texts, read from the property list the build writes
// (:/velmora/output.plist, an array of dictionaries with the strings "Title",
// "Type", "Version" and "FooterText").

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace velmora {

struct License {
    QString license; // "FooterText"
    QString name;    // "Title"
    QString type;    // "Type": the licence's name
    QString version; // "Version", empty when the entry has none
    friend bool operator==(const License &, const License &) = default;
};

// The entries of a property list in file order. Throws Error when the data is
// not a property list whose root is an array of dictionaries that each hold
// the three strings "FooterText", "Title" and "Type" ("Version" may be left
// out); values of other keys, of any kind, are skipped.
std::vector<License> decodeLicenses(const QByteArray &data);

// What the acknowledgements screen lists, in rows a list view can show a few
// at a time: each library's name (with its version and licence), then its
// licence text in pieces of a few paragraphs (a licence text can be longer
// than 40,000 characters).
class AcknowledgementsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int packageCount READ packageCount NOTIFY loaded)
    // Why the list could not be read; "" after a successful read.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY loaded)

public:
    // A name row also carries the library's version and licence.
    enum Role { KindRole = Qt::UserRole + 1, TextRole, VersionRole, LicenceRole };

    explicit AcknowledgementsModel(QObject *parent = nullptr);
    // Over another list (tests).
    explicit AcknowledgementsModel(QString path, QObject *parent = nullptr);

    static QString defaultPath() { return QStringLiteral(":/velmora/output.plist"); }

    // Reads the list again. A list that cannot be read leaves the rows shown
    // as they were and says why.
    Q_INVOKABLE void loadPackages();

    int packageCount() const { return m_packageCount; }
    QString errorMessage() const { return m_errorMessage; }
    // The names in order.
    QStringList names() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A licence text cut at paragraph breaks into pieces of about maxLength
    // characters (a longer paragraph is cut at line breaks).
    static QStringList pieces(const QString &text, qsizetype maxLength = 4000);

Q_SIGNALS:
    void loaded();

private:
    struct Row {
        bool name;
        QString text;
        QString version;
        QString licence;
    };
    QString m_path;
    std::vector<Row> m_rows;
    int m_packageCount = 0;
    QString m_errorMessage;
};

} // namespace velmora

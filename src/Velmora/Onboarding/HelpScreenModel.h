#pragma once

// The help page: questions and answers in the interface's language, three
// when any preferred language is Chinese, else one. Answers are inline
// Markdown (code spans, bold, links), given to the view as rich text.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace velmora {

struct HelpItem {
    QString title;   // shown as it stands
    QString content; // inline Markdown
    friend bool operator==(const HelpItem &, const HelpItem &) = default;
};

// The list for the user's preferred languages (BCP 47 tags, any order).
const std::vector<HelpItem> &helpItems(const QStringList &preferredLanguages);

// Inline Markdown to the rich text of a text item: `code` in the monospaced
// family, **bold**, [label](address) for http and https addresses only, line
// breaks kept; everything else is text, with HTML escaped. Links take
// linkColor when one is given.
QString inlineMarkdownToHtml(const QString &markdown, const QString &monospaceFamily,
                             const QString &linkColor = QString());

class HelpScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{title, html}]
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(QString monospaceFamily READ monospaceFamily WRITE setMonospaceFamily NOTIFY itemsChanged)
    Q_PROPERTY(QString linkColor READ linkColor WRITE setLinkColor NOTIFY itemsChanged)
    // The user's languages by default.
    Q_PROPERTY(QStringList preferredLanguages READ preferredLanguages WRITE setPreferredLanguages NOTIFY itemsChanged)

public:
    explicit HelpScreenModel(QObject *parent = nullptr);
    HelpScreenModel(QStringList preferredLanguages, QObject *parent = nullptr);

    QVariantList items() const;
    QString monospaceFamily() const { return m_monospace; }
    void setMonospaceFamily(const QString &family);
    QString linkColor() const { return m_linkColor; }
    void setLinkColor(const QString &color);
    QStringList preferredLanguages() const { return m_languages; }
    void setPreferredLanguages(const QStringList &languages);

Q_SIGNALS:
    void itemsChanged();

private:
    QStringList m_languages;
    QString m_monospace = QStringLiteral("monospace");
    QString m_linkColor;
};

} // namespace velmora

/*
 * Picks the interface catalogue from the user's language list and swaps the application's
 * translator to match. The translator is a named child of the application, and that name is how a
 * later call finds and replaces it.
 */
#include "Foundation/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace velmora {

QString interfaceCatalogue(const QStringList &uiLanguages)
{
    for (const QString &tag : uiLanguages) {
        const QLocale locale(tag);
        if (locale.language() == QLocale::English)
            return QStringLiteral("en");
        // Passed-over languages leave the search running: "zh-TW", "fr", "zh-CN" gives zh_CN from
        // the third tag, since zh-TW implies traditional script.
        if (locale.language() == QLocale::Chinese && locale.script() != QLocale::TraditionalHanScript)
            return QStringLiteral("zh_CN");
    }
    return QStringLiteral("en");
}

QString installInterfaceLanguage()
{
    return installInterfaceLanguage(QLocale::system().uiLanguages());
}

QString installInterfaceLanguage(const QStringList &uiLanguages)
{
    QCoreApplication *app = QCoreApplication::instance();
    const QString name = interfaceCatalogue(uiLanguages);
    // Without an application object there is nothing to install on; the choice is still returned.
    if (!app)
        return name;
    static const QString kObjectName = QStringLiteral("velmoraInterfaceLanguage");
    // This comes before the English return, so switching to English also takes the old catalogue
    // away.
    if (auto *before = app->findChild<QTranslator *>(kObjectName, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(before);
        delete before;
    }
    // English is the language of the code's texts: it needs no catalogue.
    if (name == QLatin1String("en"))
        return name;
    auto *translator = new QTranslator(app);
    translator->setObjectName(kObjectName);
    if (translator->load(QStringLiteral(":/i18n/velmora_%1.qm").arg(name)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    return name;
}

} // namespace velmora

/*
 * Turns facts about the running application into texts and URLs: icon names, a version label, help
 * addresses and a support e-mail link. The overload taking Features gathers the facts of this
 * process and hands them to the one taking MailFacts, which depends only on its argument and the
 * distribution flag, so equal facts give equal links.
 */
#include "Velmora/AppShell/AppSupport.h"

#include "Velmora/AppShell/Constants.h"
#include "Velmora/AppShell/Features.h"
#include "Velmora/AppShell/PlatformHelpers.h"
#include "Velmora/AppShell/ProcessFacts.h"
#include "Velmora/Preferences/ApplicationFacts.h"
#include "Velmora/Preferences/Credentials.h"

#include <QSysInfo>

namespace velmora {

QString rawValue(AppIcon icon)
{
    return icon == AppIcon::classic ? QStringLiteral("classic") : QStringLiteral("default");
}

std::optional<AppIcon> appIconFromRawValue(QStringView text)
{
    // Compares exactly, including case, against rawValue(), so both directions share one spelling;
    // unknown or empty text gives no icon.
    for (AppIcon icon : allAppIcons()) {
        if (text == rawValue(icon))
            return icon;
    }
    return std::nullopt;
}

const QList<AppIcon> &allAppIcons()
{
    static const QList<AppIcon> all{AppIcon::default_, AppIcon::classic};
    return all;
}

QString appVersionText(const std::optional<QString> &shortVersion, const std::optional<QString> &build)
{
    // Short version 1.2 with build 34 gives "1.2(34)"; with both missing the result is "0.0(0)".
    return shortVersion.value_or(QStringLiteral("0.0")) + u'(' + build.value_or(QStringLiteral("0")) + u')';
}

QString appVersionText()
{
    return appVersionText(Bundle::shortVersionString(), Bundle::buildVersion());
}

const QUrl &AppSupport::websiteURL()
{
    return AppConstant::websiteURL();
}

QUrl AppSupport::documentationURL(const QByteArray &timeZoneId)
{
    return isInChinaTimeZone(timeZoneId) ? AppConstant::documentationURLChinese() : AppConstant::documentationURLEnglish();
}

QUrl AppSupport::documentationURL()
{
    return isInChinaTimeZone() ? AppConstant::documentationURLChinese() : AppConstant::documentationURLEnglish();
}

QString AppSupport::supportAddress()
{
    return QStringLiteral("support@velmora.app");
}

QUrl AppSupport::supportMailURL(const MailFacts &facts)
{
    QString subject = QStringLiteral("Velmora ") + facts.appVersion + u' ' + facts.systemVersion;
    if (isDedicatedDistribution)
        subject += QStringLiteral("(Dedicated)");
    if (facts.inChina)
        subject += QStringLiteral(" CHN");

    // Only the first vendor is named; an absent list and an empty one both read "none".
    const QString service = facts.providerVendorNames && !facts.providerVendorNames->isEmpty()
        ? facts.providerVendorNames->first()
        : QStringLiteral("none");
    const QString body = QStringLiteral("\n\nService: ") + service + QStringLiteral("\nCloud: ")
        + (facts.cloudSignedIn ? QStringLiteral("true") : QStringLiteral("false"));

    // Query characters stay as they are, except those that would end the
    // subject or body early ("&", "=", "+", "#").
    const QByteArray keep = "!$'()*,;:@/?";
    // Percent signs are not in the kept set, so they are escaped too; a space becomes %20 and a
    // line break %0A.
    const QByteArray query = "?subject=" + QUrl::toPercentEncoding(subject, keep) + "&body=" + QUrl::toPercentEncoding(body, keep);

    // Strict parsing may reject the form with a display name; the bare address with the same query
    // is then returned instead.
    const QUrl named(QStringLiteral("mailto:Velmora<%1>").arg(supportAddress()) + QString::fromLatin1(query), QUrl::StrictMode);
    if (named.isValid())
        return named;
    return QUrl(QStringLiteral("mailto:") + supportAddress() + QString::fromLatin1(query), QUrl::StrictMode);
}

QUrl AppSupport::supportMailURL(const Features &features, const std::optional<QStringList> &providerVendorNames)
{
    MailFacts facts;
    facts.inChina = features.inChina();
    facts.providerVendorNames = providerVendorNames;
    // A token of nothing but white space counts as signed out.
    facts.cloudSignedIn = !Credentials::shared().value(StorageKey::cloudToken).trimmed().isEmpty();
    facts.appVersion = appVersionText();
    facts.systemVersion = QSysInfo::prettyProductName();
    return supportMailURL(facts);
}

} // namespace velmora

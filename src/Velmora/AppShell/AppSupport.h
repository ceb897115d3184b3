#pragma once

// The Help menu's addresses: the product website, the documentation and a
// pre-filled support e-mail; and the selectable application icons.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velmora {

class Features;

// The selectable application icons; the icon setting stores the raw text.
enum class AppIcon { default_, classic };

QString rawValue(AppIcon icon);
std::optional<AppIcon> appIconFromRawValue(QStringView text);
const QList<AppIcon> &allAppIcons();

// "<short version>(<build>)", "0.0" and "0" standing in for what is missing.
QString appVersionText(const std::optional<QString> &shortVersion, const std::optional<QString> &build);
QString appVersionText(); // of the running application

class AppSupport {
public:
    static const QUrl &websiteURL();
    // The Chinese documentation in the two mainland time zones, else the English one.
    static QUrl documentationURL();
    static QUrl documentationURL(const QByteArray &timeZoneId);

    // What the support e-mail needs to know, gathered by the caller.
    struct MailFacts {
        bool inChina = false;
        // Display names of the vendors of the configured providers, in router
        // order; absent when the providers could not be loaded.
        std::optional<QStringList> providerVendorNames;
        bool cloudSignedIn = false;
        QString appVersion;    // appVersionText()
        QString systemVersion; // the operating system's name and version
    };
    static QUrl supportMailURL(const MailFacts &facts);
    // With the facts of this process: region flag, stored cloud token, versions.
    static QUrl supportMailURL(const Features &features, const std::optional<QStringList> &providerVendorNames);

    static QString supportAddress();
};

} // namespace velmora

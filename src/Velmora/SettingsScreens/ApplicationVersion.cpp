/*
 * Composes the version text once, at construction, so the QML property can be constant.
 */
#include "Velmora/SettingsScreens/ApplicationVersion.h"

#include "Velmora/Preferences/ApplicationFacts.h"

namespace velmora {

ApplicationVersion::ApplicationVersion(QObject *parent)
    : QObject(parent), m_text(text(Bundle::shortVersionString(), Bundle::buildVersion()))
{
}

QString ApplicationVersion::text(const std::optional<QString> &version, const std::optional<QString> &build)
{
    // A build number alone gives no text.
    if (!version || version->isEmpty())
        return QString();
    if (!build || build->isEmpty())
        return tr("Version %1").arg(*version);
    // Both markers are filled in one pass, so a "%2" inside the version stays as it is.
    return tr("Version %1 (%2)").arg(*version, *build);
}

} // namespace velmora

/*
 * Answers QML's questions about models by lookups in ModelUtils, IconCatalogue,
 * SystemLanguageModel and the application's resources. iconSource and iconName start from the same
 * icon: the first turns it into a URL through imageSource, the second returns the bare name. A
 * missing icon or image comes back as an empty string.
 */
#include "Velmora/Components/ModelBadges.h"

#include "Velmora/AppShell/IconCatalogue.h"
#include "Velmora/Providers/ModelUtils.h"
#include "Velmora/Providers/SystemLanguageModel.h"

#include <QCoreApplication>
#include <QFile>

namespace velmora {

QString ModelBadges::iconSource(const QString &model) const
{
    const auto icon = ModelUtils::icon(model);
    return icon ? imageSource(*icon) : QString();
}

QString ModelBadges::iconName(const QString &model) const
{
    // A model may have an icon name with no image behind it, so both are checked.
    const auto icon = ModelUtils::icon(model);
    return icon && ModelUtils::imageExists(*icon) ? *icon : QString();
}

QString ModelBadges::imageSource(const QString &name) const
{
    if (name.isEmpty())
        return {};
    // The SVG wins when both exist. "model-icons/gpt" is first tried as
    // ":/velmora/model-icons/gpt.svg", the form QFile reads; QML needs "qrc" in front of it.
    for (const char *suffix : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/velmora/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return QStringLiteral("qrc") + path;
    }
    return {};
}

QString ModelBadges::displayName(const QString &model) const
{
    return ModelUtils::displayName(model);
}

bool ModelBadges::isSymbolAvailable(const QString &symbolName) const
{
    return IconCatalogue::contains(symbolName);
}

QString ModelBadges::onDeviceAvailabilityText() const
{
    return availabilityText(onDeviceAvailability());
}

QString ModelBadges::availabilityText(OnDeviceAvailability availability)
{
    // With no default case, a compiler can warn when a state is added without a label.
    switch (availability) {
    case OnDeviceAvailability::available:
        return QCoreApplication::translate("ModelBadges", "Available");
    case OnDeviceAvailability::deviceNotEligible:
        return QCoreApplication::translate("ModelBadges", "Not Eligible");
    case OnDeviceAvailability::systemIntelligenceNotEnabled:
        return QCoreApplication::translate("ModelBadges", "Not Enabled");
    case OnDeviceAvailability::modelNotReady:
        return QCoreApplication::translate("ModelBadges", "Model not ready");
    case OnDeviceAvailability::other:
        break;
    }
    return QCoreApplication::translate("ModelBadges", "Unavailable");
}

ModelBadges::OnDeviceAvailability ModelBadges::onDeviceAvailability()
{
    // Only these two states are reported here; the other labels are reached by calling
    // availabilityText directly.
    return SystemLanguageModel::isAvailable() ? OnDeviceAvailability::available
                                              : OnDeviceAvailability::deviceNotEligible;
}

} // namespace velmora

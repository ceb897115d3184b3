#pragma once

// Model names and icons for QML: the icon image a model id has among the
// application's images (none gives the gradient "sparkles" fallback), the
// readable name, whether the symbol catalogue knows a name, and the one-word
// state of the system's on-device model.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class ModelBadges : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class OnDeviceAvailability { available, deviceNotEligible, systemIntelligenceNotEnabled, modelNotReady, other };
    Q_ENUM(OnDeviceAvailability)

    using QObject::QObject;

    // "qrc:/velmora/<image>.svg" (or .png) for the model, empty when it has none.
    Q_INVOKABLE QString iconSource(const QString &model) const;
    // The name of the model's icon among the application's images
    // ("model-icons/gpt"), for the symbol image provider; empty when it has none.
    Q_INVOKABLE QString iconName(const QString &model) const;
    // "qrc:/velmora/<name>.svg" (or .png) when the application's images hold it, else empty.
    Q_INVOKABLE QString imageSource(const QString &name) const;
    Q_INVOKABLE QString displayName(const QString &model) const;
    Q_INVOKABLE bool isSymbolAvailable(const QString &symbolName) const;

    // The label of the on-device model's state ("Available", "Not Eligible", ...).
    Q_INVOKABLE QString onDeviceAvailabilityText() const;
    static QString availabilityText(OnDeviceAvailability availability);
    // This platform has no on-device system model.
    static OnDeviceAvailability onDeviceAvailability();
};

} // namespace velmora

#pragma once

// The speech settings pages in fixed states, over scripted services (no
// provider, keyring, service or download is touched).

#include "Velmora/SpeechSettings/AzureTTSSettingsScreenModel.h"
#include "Velmora/SpeechSettings/SpeechSettingsScreenModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora::gallery {

class SpeechSettingsGallery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "system": no speaking provider; "provider": two provider voices, one
    // model installed, one downloading.
    Q_INVOKABLE velmora::SpeechSettingsScreenModel *speech(const QString &scene);
    // "key": own key with voices and a selection; "cloud": through the cloud.
    Q_INVOKABLE velmora::AzureTTSSettingsScreenModel *azure(const QString &scene);
};

} // namespace velmora::gallery

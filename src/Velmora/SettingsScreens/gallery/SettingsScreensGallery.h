#pragma once

// The settings pages' gallery data: settings suites in a temporary folder, a
// keyring and a store in memory (never the user's), with a few conversations
// that have prompts and a menu bar holding some of them.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "Velmora/SettingsScreens/GeneralSettingsModel.h"
#include "Velmora/SettingsScreens/MenubarSettingsModel.h"

namespace velmora::gallery {

class SettingsScreensGallery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SettingsScreensGallery(QObject *parent = nullptr);
    ~SettingsScreensGallery() override;

    // chinaTimeZone: the page as it is in Shanghai (the network section and
    // the region note).
    Q_INVOKABLE velmora::GeneralSettingsModel *generalSettings(bool chinaTimeZone);
    Q_INVOKABLE velmora::MenubarSettingsModel *menubarSettings();

private:
    struct Store;
    std::unique_ptr<Store> m_store;
};

} // namespace velmora::gallery

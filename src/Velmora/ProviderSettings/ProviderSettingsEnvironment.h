#pragma once

// What the provider screens work with: the store's view context, the bus the
// store managers and editors announce on, analytics, the team credential
// settings, the region facts, and how the model lists are reloaded. The
// application's instances by default; tests hand in their own.

#include <QCoro/QCoroTask>

#include <functional>

namespace velmora {

class AnalyticsService;
class Credentials;
class ManagedObjectContext;
class NotificationBus;
class SettingsStore;

struct ProviderSettingsEnvironment {
    ManagedObjectContext *context = nullptr;
    NotificationBus *bus = nullptr;
    AnalyticsService *analytics = nullptr;
    // Where the newest team's address and id (shared suite) and token
    // (keyring) are mirrored.
    SettingsStore *sharedSuite = nullptr;
    Credentials *credentials = nullptr;
    // Whether one of the user's preferred languages is Chinese.
    std::function<bool()> prefersChineseLanguage;
    // Loads a fresh router over the store and reloads the model lists with
    // its providers.
    std::function<QCoro::Task<>()> reloadModels;
    // The delay of an edit page's automatic save, in milliseconds.
    int autoSaveDelayMs = 300;

    // The application's instances.
    static ProviderSettingsEnvironment standard();
};

} // namespace velmora

#pragma once

// The two defaults suites of the application: its own standard suite and the
// shared suite of the application group, which the application's helper
// processes read and write too. Both live in the user's config folder
// ($XDG_CONFIG_HOME/velmora by default).

#include <QString>

namespace velmora {

class SettingsStore;

// The folder holding the suites.
QString settingsFolder();

// The suite of the application group (a file named after
// AppConstant::appGroupIdentifier); the same object on every call, created
// on first use. Failing to open it is a fatal start-up error: the
// SettingsStoreError propagates.
SettingsStore &sharedDefaults();

// The application's own suite; the same object on every call.
SettingsStore &standardDefaults();

} // namespace velmora

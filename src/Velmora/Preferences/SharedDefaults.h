#pragma once

// The two defaults suites of the application: its own standard suite and the
// shared suite of the application group, which the application's helper
// processes read and write too. Both live in the user's config folder
// ($XDG_CONFIG_HOME/velmora by default).

#include "Velmora/Preferences/SettingsStore.h"

#include <QList>
#include <QString>

namespace velmora {

// The folder holding the suites.
QString settingsFolder();

// The suite of the application group (a file named after
// AppConstant::appGroupIdentifier); the same object on every call, created
// on first use. A file that cannot be opened for writing is left as it is and
// a suite in memory stands in for it (SettingsStore::openOrStandIn).
SettingsStore &sharedDefaults();

// The application's own suite; the same object on every call, opened alike.
SettingsStore &standardDefaults();

// The window's remembered choices of the chat input bar ("sceneState.sqlite"),
// opened alike.
SettingsStore &sceneStateDefaults();

// The suites above that stand in for their file: what is not saved, and why.
QList<SettingsStore::NotSaved> settingsNotSaved();

} // namespace velmora

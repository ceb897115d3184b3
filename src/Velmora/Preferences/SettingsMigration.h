#pragma once

// Settings moves run by the launch sequence at every launch, before anything
// reads a credential.

#include <QString>
#include <QStringList>

namespace velmora {

class Credentials;

struct SettingsMigrationReport {
    QStringList moved;  // keys whose values were moved
    QStringList failed; // keys left where they were because the keyring failed
    QString error;      // the keyring's error text when any key failed
};

// 1. apiKey, customApiDomain and customApiDomainSendKey, when present in the
//    standard suite and missing from their own store (the keyring for apiKey,
//    the shared suite for the others), are written there and removed from the
//    standard suite.
// 2. Every credential value still found in clear in either suite is moved into
//    the keyring (a value the keyring already holds wins) and removed from the
//    suite, and a password inside the proxy address is moved the same way.
// A value whose move fails stays where it was, so nothing is lost; the next
// launch tries again. Never throws.
SettingsMigrationReport moveSettingsAtLaunch(Credentials &credentials);

} // namespace velmora

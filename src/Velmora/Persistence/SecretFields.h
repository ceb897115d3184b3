#pragma once

// The secret parts of stored records. Provider settings, MCP transport settings
// and team tokens keep their shape in the database with every secret value
// left empty; the values themselves live in the secret store. These functions
// do the splitting and merging; the store applies them on every save and read,
// so no caller can write a secret into the database by accident.

#include <QString>
#include <QStringList>

namespace velmora {

class SecretFields {
public:
    struct Split {
        QString stored;  // what the database keeps
        QString secrets; // JSON object text for the secret store; empty: no secret
    };

    // Members of a provider-settings object whose values are credentials: the
    // vendor key, the value of a compatible endpoint's authorization header,
    // and the tokens of the cloud and team settings.
    static const QStringList &providerSettingsFields();

    // Empties the non-empty string members named by fields of a provider-settings
    // JSON object. Text that is not a JSON object, or holds no such value, is
    // kept unchanged.
    static Split splitProviderSettings(const QString &settings, const QStringList &fields);
    static Split splitProviderSettings(const QString &settings)
    {
        return splitProviderSettings(settings, providerSettingsFields());
    }
    // Puts secrets back into the empty members of stored; members that are
    // missing or not empty are left alone.
    static QString mergeProviderSettings(const QString &stored, const QString &secrets);

    // The same for the environment values ("env") and headers ("headers") of an
    // MCP server's transport settings.
    static Split splitTransportSettings(const QString &settings);
    static QString mergeTransportSettings(const QString &stored, const QString &secrets);

    // A token column: the whole value is the secret.
    static Split splitToken(const QString &token);
    static QString mergeToken(const QString &stored, const QString &secrets);
};

} // namespace velmora

#pragma once

// The system's provider keys (vendor raw values, lower-cased) as catalogue
// provider ids. Shared by the catalogue's capability and price sources.

#include <QHash>
#include <QString>
#include <QStringList>

namespace velmora {

// The lower-cased key's catalogue ids: from the alias table, else the key itself.
QStringList catalogueProviderIDs(const QString &lowerCasedKey);
// The alias table itself, built once.
const QHash<QString, QStringList> &catalogueProviderAliases();

} // namespace velmora

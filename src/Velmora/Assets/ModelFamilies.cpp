/*
 * Reduces a list of model ids to one id per family. representatives() keeps the first id for each
 * familyKey(), and builtInRepresentatives() feeds it the catalogue and the deprecated ids.
 */
#include "Velmora/Assets/ModelFamilies.h"

#include "Velmora/Providers/ConversationModel.h"
#include "Velmora/Providers/ModelUtils.h"

namespace velmora::assets {

QString ModelFamilies::familyKey(const QString &modelId)
{
    // Empty pieces are skipped, so a leading "-" does not give an empty family; an id made only of
    // "-" is kept whole.
    const QStringList pieces = modelId.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    QString key = pieces.isEmpty() ? modelId : pieces.first();
    while (!key.isEmpty() && key.back().isNumber())
        key.chop(1);
    return key.toLower();
}

QStringList ModelFamilies::representatives(const QStringList &models, const QSet<QString> &deprecated)
{
    QSet<QString> seen;
    QStringList result;
    for (const QString &model : models) {
        // Tested before the key is recorded, so a deprecated model does not use up its family's
        // place.
        if (deprecated.contains(model))
            continue;
        const QString key = familyKey(model);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(model);
    }
    return result;
}

QStringList ModelFamilies::builtInRepresentatives()
{
    QSet<QString> deprecated;
    for (const ConversationModel model : ConversationModel::deprecatedModels())
        deprecated.insert(model.rawValue());
    return representatives(ConversationModel::allIDs(), deprecated);
}

QString ModelFamilies::displayName(const QString &modelId)
{
    return ModelUtils::displayName(modelId, false);
}

} // namespace velmora::assets

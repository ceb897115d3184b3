#pragma once

// Splits one provider's model ids into the sections of the model picker by
// fixed id prefixes, in a fixed section order, with the outdated built-in
// models in a last section "Deprecated". Under the region restriction several
// domestic vendors' open models get sections of their own; otherwise they
// share "Open Models".

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

struct GroupedModels {
    QString section;
    QStringList models;

    // The title followed by the number of ids ("claude3").
    QString id() const { return section + QString::number(models.size()); }

    friend bool operator==(const GroupedModels &, const GroupedModels &) = default;
};

class ModelGroupHelper {
public:
    static QList<GroupedModels> group(const QStringList &models, bool regionRestricted);
    // The section of one (not outdated) id.
    static QString section(const QString &model, bool regionRestricted);
    static const QStringList &sectionOrder(bool regionRestricted);
};

} // namespace velmora

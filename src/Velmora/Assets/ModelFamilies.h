#pragma once

// One built-in model per model family, for the model icon gallery: the first
// model of each family in catalogue order that is not deprecated. A model's
// family is the part of its id before the first "-" (the whole id without
// one), with trailing numeric characters removed and lower-cased, so "o3"
// and "o4-mini" are one family and "qwen3.5-plus-02-15" ("qwen3.") another
// than "qwen3-max-thinking" ("qwen"). Numeric means QChar::isNumber().

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmora::assets {

class ModelFamilies : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The representatives of the built-in catalogue, in catalogue order.
    Q_PROPERTY(QStringList representatives READ builtInRepresentatives CONSTANT)

public:
    explicit ModelFamilies(QObject *parent = nullptr) : QObject(parent) {}

    static QString familyKey(const QString &modelId);
    static QStringList representatives(const QStringList &models, const QSet<QString> &deprecated);
    static QStringList builtInRepresentatives();
    Q_INVOKABLE static QString displayName(const QString &modelId);
};

} // namespace velmora::assets

#pragma once

// The content of the translation model menu: the providers with their models,
// several of them chosen at once. A provider that has a chosen model is
// marked, and every chosen model is checked among its rows (a menu that
// showed only one of them would have the next pick remove a model the user
// meant to add). Entries without a provider mark nothing. A pick is reported
// through selected(); the caller toggles the model.

#include "Velmora/ChatScreen/ProviderModelMenu.h"

#include <QVariantList>

namespace velmora {

class TranslationModelSelectionMenu : public ProviderModelMenu {
    Q_OBJECT
    QML_ELEMENT
    // [{providerId, model}] as the translation view model lists its models.
    Q_PROPERTY(QVariantList currentModels READ currentModels WRITE setCurrentModels NOTIFY changed)

public:
    explicit TranslationModelSelectionMenu(QObject *parent = nullptr);

    QVariantList currentModels() const { return m_currentModels; }
    void setCurrentModels(const QVariantList &models);

protected:
    QString selectedModelFor(const QString &providerId) const override;
    bool isProviderChecked(const QString &providerId) const override;
    bool isModelChecked(const QString &providerId, const QString &model) const override;

private:
    QVariantList m_currentModels;
};

} // namespace velmora

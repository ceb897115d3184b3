#pragma once

// The provider screens' gallery data: a store in memory (never the user's)
// with a few providers, and editors in the states worth looking at.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "Velmora/ProviderSettings/ProviderEditor.h"
#include "Velmora/ProviderSettings/ProviderSectionViewModel.h"
#include "Velmora/ProviderSettings/ProvidersListViewModel.h"

namespace velmora::gallery {

class ProviderGallery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ProviderGallery(QObject *parent = nullptr);
    ~ProviderGallery() override;

    Q_INVOKABLE velmora::ProvidersListViewModel *providersList();
    Q_INVOKABLE velmora::ProviderSectionViewModel *providerSection();
    // A new provider of the vendor, as the page first shows it.
    Q_INVOKABLE velmora::ProviderEditor *newProvider(const QString &vendor);
    // The stored provider of that name, opened for editing.
    Q_INVOKABLE velmora::ProviderEditor *storedProvider(const QString &name);
    // An editor whose remote model list has just arrived (the sheet is open).
    Q_INVOKABLE velmora::ProviderEditor *withRemoteModels(const QString &keyword);

private:
    struct Store;
    std::unique_ptr<Store> m_store;
};

} // namespace velmora::gallery

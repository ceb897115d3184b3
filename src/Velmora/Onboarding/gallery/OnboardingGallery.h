#pragma once

// The first-run screens' gallery data: the API-key screen over a keyring in
// memory and its own sheet router, checking keys at a closed port of this
// machine, so nothing typed into it leaves the gallery.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "Velmora/Onboarding/ApiKeyWelcomeModel.h"

namespace velmora::gallery {

class OnboardingGallery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit OnboardingGallery(QObject *parent = nullptr);
    ~OnboardingGallery() override;

    // typed: the text in the key field; checking: a check under way.
    Q_INVOKABLE velmora::ApiKeyWelcomeModel *apiKeyWelcome(const QString &typed, bool checking);

private:
    struct Store;
    std::unique_ptr<Store> m_store;
};

} // namespace velmora::gallery

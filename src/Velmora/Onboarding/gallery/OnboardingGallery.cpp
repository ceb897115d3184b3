/*
 * Makes API-key screen models for a gallery, backed by settings files in a temporary directory,
 * secrets in memory and a local server that never replies. The models made by one gallery object
 * share its Store.
 */
#include "OnboardingGallery.h"

#include "Velmora/Onboarding/ApiKeyWelcomeModel.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Sheets/GlobalSheet.h"

#include <QQmlEngine>
#include <QTcpServer>
#include <QTemporaryDir>

namespace velmora::gallery {

// Declaration order matters: dir has to exist before the files are placed in it, and the stores
// and secrets before credentials. Destruction runs in reverse, so the directory goes last.
struct OnboardingGallery::Store {
    QTemporaryDir dir;
    SettingsStore shared{dir.filePath(QStringLiteral("shared.sqlite"))};
    SettingsStore standard{dir.filePath(QStringLiteral("standard.sqlite"))};
    InMemorySecretStore secrets;
    Credentials credentials{&secrets, shared, standard};
    GlobalSheet sheet{nullptr};
    // Takes connections and never answers: a check stays under way.
    QTcpServer silent;
    // No port is given, so the system picks a free one, which apiKeyWelcome() reads back.
    Store() { silent.listen(QHostAddress::LocalHost); }
};

OnboardingGallery::OnboardingGallery(QObject *parent) : QObject(parent), m_store(std::make_unique<Store>()) {}

// Defined here because the unique_ptr needs the complete Store to delete it.
OnboardingGallery::~OnboardingGallery() = default;

ApiKeyWelcomeModel *OnboardingGallery::apiKeyWelcome(const QString &typed, bool checking)
{
    auto *model = new ApiKeyWelcomeModel(m_store->credentials, m_store->sheet,
                                         QStringLiteral("http://127.0.0.1:%1").arg(m_store->silent.serverPort()));
    // The model has no parent, so the QML engine's garbage collector is made its owner.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    model->setApiKey(typed);
    if (checking)
        model->getStarted();
    return model;
}

} // namespace velmora::gallery

#pragma once

// The start of the desktop application, and the three routines the windows
// call again: encrypted DNS, and the Azure deployments.
//
// setUpOnLaunch, in order: register the long-lived services (the model
// catalogue refresh), move the old settings (moveSettingsAtLaunch: the three
// keys into the shared suite, clear credentials into the keyring), offer the
// legacy provider migration on the next turn of the event loop, start the
// usage analytics (to a local file only, and only when VELMORA_ANALYTICS_FILE
// names one), record the first open, start every service, refresh the Azure
// deployments. Each step can be replaced, so the order can be tested.
//
// The last two send the first requests. Given whenShown, they wait until it
// calls back: the application calls back once its first window is on screen,
// so that the HTTP stack (libcurl and the twenty libraries it brings) loads
// after the first frame instead of before it.

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace velmora {

class UserSettings;

class SettingsStore;

class LaunchSetup : public QObject {
    Q_OBJECT
public:
    struct Steps {
        std::function<void()> registerServices;
        std::function<void()> migrateDefaults;
        std::function<void()> startLegacyMigration;
        std::function<void()> startAnalytics;
        std::function<bool()> isFirstOpen;
        std::function<void()> trackFirstOpen;
        std::function<void()> startAllServices;
        std::function<void()> refreshAzureDeployments;
    };

    // The application's steps.
    static Steps applicationSteps(LaunchSetup &setup);

    // Where the Azure key (a credential) and endpoint come from.
    struct AzureSettings {
        std::function<QString()> apiKey;
        std::function<QString()> endpoint;
    };

    explicit LaunchSetup(QObject *parent = nullptr);
    // shared: where the deployments map is written.
    LaunchSetup(Steps steps, AzureSettings azure, SettingsStore &shared, QObject *parent = nullptr);

    void setUpOnLaunch(const std::function<void(std::function<void()> startServices)> &whenShown = {});

    // Name resolution over HTTPS for the whole process, in the two mainland
    // time zones only: enabled, the resolver the dohServer setting names
    // (a known name or an https URL); disabled, the system resolver.
    static void setupDoH(bool enabled, const QString &dohServer, const QByteArray &timeZoneId);
    static void setupDoH(bool enabled); // with the settings and time zone of now
    static QString dohServerUrl(const QString &dohServer);
    // Every request of the process goes through the HTTPS proxy setting's
    // address (none when it is empty), now and after each change of it.
    static void followProxySetting(UserSettings &settings, QObject *context);

    // The services the built-in map tools ask, from the two address settings
    // of the standard suite (mapsSearchKey, mapsRoutingKey): an absent
    // address, or one that is not http(s) with a host, keeps the built-in
    // service.
    static void setupMapServices(const std::optional<QString> &searchURL, const std::optional<QString> &routingURL);
    static void setupMapServices(const SettingsStore &standard);
    static inline const QString mapsSearchKey = QStringLiteral("mapsSearchURL");
    static inline const QString mapsRoutingKey = QStringLiteral("mapsRoutingURL");

    // Starts reading, in the background, the secrets the first window reads
    // before its first frame (the credential settings and the teams' tokens):
    // each first read is a round trip to the keyring,
    // and they would otherwise run one by one while the window is built.
    static void prefetchSecrets();
    // The same for the providers' keys, which nothing reads before the user
    // does something: the first read opens the keyring's encrypted session
    // (about 10 ms, and the cipher library's pages), which an idle launch is
    // spared and a first message need not wait for.
    static void prefetchProviderKeys();
    // Runs then once, at the user's first key press, click or touch anywhere
    // in the application.
    static void whenFirstUsed(std::function<void()> then);

    // Asks the stored Azure resource which deployment serves which model and
    // stores the map (model -> deployment id). Without a key or an endpoint it
    // does nothing. Of overlapping refreshes only the newest writes.
    void refreshAzureDeployments();
    // Whether refreshAzureDeployments() asks (a key and an endpoint are set).
    bool asksForAzureDeployments() const;
    // The map of a deployments reply (the later of two deployments of one model wins).
    static QVariantMap deploymentsMap(const QByteArray &body);

Q_SIGNALS:
    // A refresh ended; written says whether it stored a map.
    void azureRefreshFinished(bool written);

private:
    Steps m_steps;
    AzureSettings m_azure;
    SettingsStore &m_shared;
    quint64 m_azureGeneration = 0;
};

} // namespace velmora

/*
 * Fills a store with sample conversations and builds two sets of window models over it. The
 * constructor works bottom up: settings, secrets and credentials, then the bus and the store, then
 * the rows, and last the root and sidebar models that use them. Both windows share the store's
 * context, the bus, the user settings and the conversation factory. They differ in the settings
 * store that holds their section toggles and in the chat they select.
 */
#include "ShellSample.h"

#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Shell/ContentModel.h"
#include "Velmora/Shell/RootViewModel.h"
#include "Velmora/Shell/SidebarModel.h"

#include <QDateTime>

#include <utility>

namespace velmora {

namespace {

// A null systemPrompt means no prompt and an empty icon leaves the row's icon unset; title and
// icon must not be null, since both are read unchecked.
struct Sample {
    const char *title;
    const char *icon;
    const char *systemPrompt;
    bool pinned;
    bool archived;
    int minutesAgo;
};

// The constructor finds the two chats to open by comparing titles, so renaming the Lisbon or the
// sourdough row here needs the same change there, or its id stays null and no sample chat is
// selected.
constexpr Sample kSamples[] = {
    {"Translator", "translate", "Translate everything I write into natural English.", true, false, 5},
    {"Code reviewer", "chevron.left.forwardslash.chevron.right", "Review the code I paste like a senior engineer.",
     false, false, 30},
    {"Trip to Lisbon in May", "airplane", nullptr, true, false, 12},
    {"Sourdough starter troubleshooting", "fork.knife", nullptr, false, false, 45},
    {"Quarterly report outline", "doc.text", nullptr, false, false, 90},
    {"Rust lifetimes explained with examples from a real project", "hammer", nullptr, false, false, 180},
    {"", "", nullptr, false, false, 2000},
    {"Apartment lease questions", "house", nullptr, false, true, 5000},
    {"Old budget spreadsheet", "chart.bar", nullptr, false, true, 9000},
};

} // namespace

ShellSample::ShellSample(QObject *parent) : QObject(parent)
{
    // The stores' files live in m_dir, which is declared before them and so is destroyed, and its
    // directory removed, after them.
    m_shared = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("shared.sqlite")));
    m_standard = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("standard.sqlite")));
    m_secrets = std::make_unique<InMemorySecretStore>();
    // Credentials takes the secret store and both settings stores, and UserSettings takes the
    // credentials, so this order is fixed.
    m_credentials = std::make_unique<Credentials>(m_secrets.get(), *m_shared, *m_standard);
    m_settings = std::make_unique<UserSettings>(*m_standard, *m_shared, *m_credentials,
                                                [] { return QStringLiteral("gpt-4o"); });
    m_bus = std::make_unique<NotificationBus>();
    m_store = std::make_unique<PersistenceController>(true);

    ManagedObjectContext &context = m_store->viewContext();
    ConversationManager manager(context);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QUuid shown;
    QUuid shownUnpinned;
    for (const Sample &sample : kSamples) {
        const QUuid id = QUuid::createUuid();
        // A null prompt is passed as nullopt, which keeps "no prompt" distinct from an empty one.
        auto row = manager.create(id, QString::fromUtf8(sample.title),
                                  sample.systemPrompt ? std::optional<QString>(QString::fromUtf8(sample.systemPrompt))
                                                      : std::nullopt);
        if (*sample.icon)
            row->setSystemIcon(QString::fromUtf8(sample.icon));
        row->setPinned(sample.pinned);
        row->setArchived(sample.archived);
        // Seconds since the epoch: 45 minutes ago is now − 2,700.
        row->setUpdatedAt(now - sample.minutesAgo * 60);
        if (QLatin1String(sample.title) == QLatin1String("Trip to Lisbon in May"))
            shown = id;
        if (QLatin1String(sample.title) == QLatin1String("Sourdough starter troubleshooting"))
            shownUnpinned = id;
    }
    // The open chat has a short exchange, so the page shows a conversation, not an empty screen.
    qint64 clock = (now - 12 * 60) * 1000;
    // The clock starts 12 minutes back, the same age as the Lisbon row in the table, so the
    // messages agree with the chat's update time.
    for (const auto &[role, text] :
         {std::pair{"user", "Four days in Lisbon in May: which neighbourhoods should I stay in?"},
          std::pair{"assistant", "For a first visit, stay in **Baixa** or **Chiado**: flat streets, trams at the door "
                                 "and most sights on foot.\n\n- *Alfama* for the old town and fado at night\n"
                                 "- *Príncipe Real* for quiet gardens and good cafés\n\nMay is mild (around 22 °C), "
                                 "so book early: the festivals start in June."}}) {
        auto message = context.insertNew<StoredMessage>();
        message->setId(QUuid::createUuid());
        message->setChatId(shown);
        message->setRole(QString::fromLatin1(role));
        // The text holds letters such as í and é and must be read as UTF-8; the roles are plain
        // ASCII.
        message->setContent(QString::fromUtf8(text));
        if (QLatin1String(role) == QLatin1String("assistant"))
            message->setModel(QStringLiteral("gpt-4o"));
        // Message times are in milliseconds, unlike the rows' update times. The increment puts the
        // question at clock + 1 and the answer at clock + 2, which gives them a definite order.
        message->setCreatedAt(++clock);
    }
    // Saved before any model is built, so the models start over a filled store.
    context.save();
    // The archived section open, so the page shows every kind of row.
    m_standard->setValue(QStringLiteral("sidebarToggleArchived"), true);

    ConversationServices services;
    services.userSettings = m_settings.get();
    services.bus = m_bus.get();
    // The factory holds this and raw pointers to the settings and the bus, so it must not be
    // called once those members or the store are gone.
    auto factory = [this, services](std::shared_ptr<StoredConversation> conversation, bool autoCreate, bool casual) {
        return std::make_shared<ConversationState>(std::move(conversation), m_store->viewContext(), autoCreate, casual,
                                                   services);
    };
    m_root = std::make_unique<RootViewModel>(context, NavigationScene::Kind::newChat, factory, m_bus.get());
    m_sidebar = std::make_unique<SidebarModel>(context, *m_shared, *m_standard, *m_settings, m_bus.get());
    m_sidebar->setRoot(m_root.get());
    // Selected last, when the sidebar already has its root. The id is passed as text without
    // braces.
    m_root->selectChat(shown.toString(QUuid::WithoutBraces));

    // The toggles are written before the second sidebar is built on this store, and the first
    // window's store keeps its own values.
    m_closedStandard = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("closed.sqlite")));
    m_closedStandard->setValue(QStringLiteral("sidebarTogglePrompts"), false);
    m_closedStandard->setValue(QStringLiteral("sidebarToggleArchived"), false);
    m_closedRoot = std::make_unique<RootViewModel>(context, NavigationScene::Kind::newChat, factory, m_bus.get());
    m_closedSidebar = std::make_unique<SidebarModel>(context, *m_shared, *m_closedStandard, *m_settings, m_bus.get());
    m_closedSidebar->setRoot(m_closedRoot.get());
    m_closedRoot->selectChat(shownUnpinned.toString(QUuid::WithoutBraces));
}

// Each sidebar goes before the root it was given as a raw pointer, and all four models go before
// the store, bus and settings they were built on. Spelling the order out keeps it independent of
// the order in which the members are declared.
ShellSample::~ShellSample()
{
    m_closedSidebar.reset();
    m_closedRoot.reset();
    m_sidebar.reset();
    m_root.reset();
}

// No file is opened: a sample path and error text go through ContentModel, so the page shows the
// wording that ContentModel produces.
QString ShellSample::unreadableStoreMessage() const
{
    return ContentModel::unreadableStoreMessage(
        {QStringLiteral("/home/ada/.local/share/velmora/Velmora.sqlite"),
         QStringLiteral("The store could not be opened: database disk image is malformed")});
}

} // namespace velmora

// The search, thinking and tool controls of the input bar: what they offer for
// a model, and what they restore from and save into the window's state.

#include "Velmora/ChatInputBar/SceneStorage.h"
#include "Velmora/ChatInputBar/SearchModeButtonModel.h"
#include "Velmora/ChatInputBar/ThinkingEffortToggleModel.h"
#include "Velmora/ChatInputBar/ToolButtonModel.h"
#include "Velmora/Tools/ToolService.h"

#include "Foundation/Error.h"
#include "Velmora/Caches/ObjectCache.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace velmora;
using Effort = ChatCompletionsRequest::ThinkingEffort;
using Cap = ModelCapabilityName;

namespace {

// Answers per model: "search", "server", "reason" switch capabilities on; a
// model named "unknown" has no answer at all.
CapabilityQuery capabilitiesByName()
{
    // The vendor argument is unnamed and ignored, so answers depend on the model name alone, by
    // substring. A name such as "search-server" therefore has two capabilities at once.
    return [](const QString &, const QString &model, ModelCapabilityName capability) -> CapabilityAnswer {
        // This check comes before the switch so that "unknown" gives no answer for every
        // capability, which is different from a definite false.
        if (model == QStringLiteral("unknown"))
            return std::nullopt;
        switch (capability) {
        case Cap::search:
            return model.contains(QStringLiteral("search"));
        case Cap::server_search:
            // This capability answers true or nothing, never false. A model named just "search"
            // thus also covers the case where the server search answer is missing.
            return model.contains(QStringLiteral("server")) ? CapabilityAnswer(true) : std::nullopt;
        case Cap::reasoning:
            return model.contains(QStringLiteral("reason"));
        default:
            return false;
        }
    };
}

// Holds a value outside the control under test, which reaches it only through the binding. The
// counter sees writes made through the binding; a test that assigns the value directly leaves it
// unchanged.
template<typename T>
struct Holder {
    T value{};
    int writes = 0;
    Binding<T> binding()
    {
        // Both lambdas capture this, so the holder must stay at its address and outlive the
        // control that uses the binding. The rigs ensure that by declaring the holder before the
        // control.
        return {[this] { return value; }, [this](const T &v) {
                    value = v;
                    ++writes;
                }};
    }
};

// Members are initialized in declaration order and destroyed in reverse. The control comes last
// because it takes the mode's binding and the scene, and it must go before them.
struct SearchRig {
    Holder<std::optional<SearchMode>> mode;
    QString model;
    SceneStorage scene;
    // The model is passed as a lambda that reads the field on demand, so a test can change it
    // after construction. The vendor is fixed because the capability answers do not depend on it.
    SearchModeButtonModel control{mode.binding(), [] { return QStringLiteral("openai"); }, [this] { return model; },
                                  capabilitiesByName(), scene};
};

ProviderModel someProviderModel()
{
    // The id is created once per process, so repeated calls describe the same provider. A fresh id
    // on each call would give every returned value a different identity.
    static const QUuid id = QUuid::createUuid();
    return ProviderModel{LLMProvider{id, LLMProviderSettings::mlx()}, QStringLiteral("sonar")};
}

} // namespace

TEST(SearchModeButton, AvailabilityAndPreferredModeFollowTheCapabilities)
{
    struct Case {
        const char *model;
        bool available;
        bool search; // preferred mode is search (else serverSearch)
    };
    // "search-server" supports both kinds and expects search, so plain search takes precedence
    // over server search. "unknown" expects the same as "plain": a missing answer makes the
    // control unavailable, just as a false one does.
    const Case cases[] = {
        {"search-server", true, true}, {"search", true, true},   {"server", true, false},
        {"plain", false, false},       {"unknown", false, false},
    };
    for (const Case &c : cases) {
        SearchRig rig;
        rig.model = QString::fromLatin1(c.model);
        EXPECT_EQ(rig.control.available(), c.available) << c.model;
        // The preferred mode is checked only where the control is available; in the last two rows
        // the search column carries no expectation.
        if (c.available) {
            EXPECT_EQ(rig.control.preferredMode(), c.search ? SearchMode::search() : SearchMode::serverSearch())
                << c.model;
        }
    }
}

TEST(SearchModeButton, RestoreTable)
{
    // The saved flag and the mode are separate inputs, as are the two results: a row can clear the
    // mode and still expect the flag to survive.
    struct Case {
        const char *model;
        bool saved;
        std::optional<SearchMode> before;
        std::optional<SearchMode> after;
        bool savedAfter;
    };
    // The first two rows show that the saved flag stores only on or off: the same true becomes
    // search or serverSearch depending on the model. In the fourth row the flag starts false but
    // the mode is set, so converting the mode must also save true.
    const Case cases[] = {
        {"search", true, std::nullopt, SearchMode::search(), true},
        {"server", true, std::nullopt, SearchMode::serverSearch(), true},
        {"search", false, std::nullopt, std::nullopt, false},
        // A chosen model's search becomes the kind the model supports.
        {"server", false, SearchMode::model(someProviderModel()), SearchMode::serverSearch(), true},
        // A model that cannot search: hidden, the mode cleared, the memory kept.
        {"plain", true, SearchMode::search(), std::nullopt, true},
    };
    for (const Case &c : cases) {
        SearchRig rig;
        rig.model = QString::fromLatin1(c.model);
        // The flag and the mode must both be in place before appear(), because that call does the
        // restoring.
        rig.scene.setValue(UserPreferencesKey::lastSelectedSearchEnabled, c.saved);
        rig.mode.value = c.before;
        rig.control.appear();
        EXPECT_EQ(rig.mode.value, c.after) << c.model;
        EXPECT_EQ(rig.control.savedSearchEnabled(), c.savedAfter) << c.model;
    }
}

TEST(SearchModeButton, ToggleAndModelChanges)
{
    SearchRig rig;
    rig.model = QStringLiteral("search");
    rig.control.appear();
    // Nothing was saved, so the mode is still unset here and the click takes the turning-on path,
    // which picks the model's preferred kind and saves the flag.
    rig.control.toggle();
    EXPECT_EQ(rig.mode.value, SearchMode::search());
    EXPECT_TRUE(rig.control.savedSearchEnabled());

    // Changing the field notifies nobody; the control reacts once inputsChanged() is called. The
    // active search is then converted to the new model's kind instead of being switched off.
    rig.model = QStringLiteral("server");
    rig.control.inputsChanged();
    EXPECT_EQ(rig.mode.value, SearchMode::serverSearch());
    EXPECT_TRUE(rig.control.savedSearchEnabled());

    // A model value is turned off by the button.
    rig.mode.value = SearchMode::model(someProviderModel());
    // Turning off depends on a mode being set, not on its kind. Although this model supports
    // serverSearch, the click clears the provider model's mode instead of converting it.
    rig.control.toggle();
    EXPECT_EQ(rig.mode.value, std::nullopt);
    EXPECT_FALSE(rig.control.savedSearchEnabled());

    // Equal provider models are equal search modes.
    const ProviderModel pm = someProviderModel();
    EXPECT_EQ(SearchMode::model(pm), SearchMode::model(ProviderModel{pm.provider, pm.model}));
}

TEST(SearchModeButton, TheWindowRemembersPerWindow)
{
    // The two storages differ only in name. Reading the flag from b also shows that a key never
    // written there reads as false.
    SceneStorage a(nullptr, QStringLiteral("a"));
    SceneStorage b(nullptr, QStringLiteral("b"));
    a.setValue(UserPreferencesKey::lastSelectedSearchEnabled, true);
    EXPECT_TRUE(a.flag(UserPreferencesKey::lastSelectedSearchEnabled));
    EXPECT_FALSE(b.flag(UserPreferencesKey::lastSelectedSearchEnabled));
}

namespace {

// Follows the same order rule as the search rig, with the control last. Here the vendor is a field
// read through a lambda, because one test changes it on its own.
struct ThinkRig {
    Holder<std::optional<Effort>> effort;
    QString model = QStringLiteral("reason");
    QString vendor = QStringLiteral("openai");
    SceneStorage scene;
    ThinkingEffortToggleModel control{effort.binding(), [this] { return vendor; }, [this] { return model; },
                                      capabilitiesByName(), scene};
};

} // namespace

TEST(ThinkingEffortToggle, RestoreTable)
{
    // The saved text has two forms: "$thinking" and "$fast" for the two toggle positions, and a
    // plain level such as "high". An empty text means nothing is remembered.
    struct Case {
        const char *model;
        const char *saved;
        std::optional<Effort> before;
        std::optional<Effort> after;
        const char *savedAfter;
    };
    // Saved text takes precedence over the current effort, even when it cannot be read: "bogus"
    // with fast set ends as thinking, and the bad text is replaced by "$thinking". With empty text
    // the current effort decides, so fast stays and is saved as "$fast". With neither, the result
    // is thinking.
    const Case cases[] = {
        {"reason", "", std::nullopt, Effort::thinking, "$thinking"},
        {"reason", "$fast", std::nullopt, Effort::fast, "$fast"},
        {"reason", "high", std::nullopt, Effort::high, "high"},
        {"reason", "bogus", Effort::fast, Effort::thinking, "$thinking"},
        {"reason", "", Effort::fast, Effort::fast, "$fast"},
        // Not reasoning (or no answer): hidden, no effort, the memory kept.
        {"plain", "$fast", Effort::thinking, std::nullopt, "$fast"},
        {"unknown", "", std::nullopt, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        ThinkRig rig;
        rig.model = QString::fromLatin1(c.model);
        rig.scene.setValue(UserPreferencesKey::lastSelectedThinkingEffort, QString::fromLatin1(c.saved));
        rig.effort.value = c.before;
        rig.control.appear();
        EXPECT_EQ(rig.effort.value, c.after) << c.model << " " << c.saved;
        EXPECT_EQ(rig.control.savedEffort(), QString::fromLatin1(c.savedAfter)) << c.model << " " << c.saved;
        // The QByteArray makes this a comparison of contents; comparing two char pointers would
        // compare addresses.
        EXPECT_EQ(rig.control.available(), QByteArray(c.model) == "reason");
    }
}

TEST(ThinkingEffortToggle, ClicksAndModelChanges)
{
    ThinkRig rig;
    rig.effort.value = Effort::high;
    // Nothing is saved yet, so the effort already set is kept. High is a valid effort but does not
    // count as the active think mode, hence the disabled tooltip.
    rig.control.appear();
    EXPECT_FALSE(rig.control.active());
    EXPECT_EQ(rig.control.tooltip(), QStringLiteral("Think mode disabled"));
    // The toggle does not return to the earlier level: high goes to thinking, and the next click
    // goes to fast.
    rig.control.toggle();
    EXPECT_EQ(rig.effort.value, Effort::thinking);
    EXPECT_EQ(rig.control.tooltip(), QStringLiteral("Think mode enabled"));
    rig.control.toggle();
    EXPECT_EQ(rig.effort.value, Effort::fast);
    EXPECT_EQ(rig.control.savedEffort(), QStringLiteral("$fast"));

    // Another reasoning model keeps the effort; a vendor change alone runs nothing.
    rig.model = QStringLiteral("reason-2");
    rig.control.inputsChanged();
    EXPECT_EQ(rig.effort.value, Effort::fast);
    // The count is taken after the model change, so it isolates the vendor change. Comparing
    // writes also catches one that stores the same effort again, which comparing values would
    // miss.
    const int writes = rig.effort.writes;
    rig.vendor = QStringLiteral("anthropic");
    rig.control.inputsChanged();
    EXPECT_EQ(rig.effort.writes, writes);

    // Away to a model that does not reason and back: the window's effort returns.
    rig.model = QStringLiteral("plain");
    rig.control.inputsChanged();
    EXPECT_EQ(rig.effort.value, std::nullopt);
    // Fast can come back because hiding the control cleared the effort but left the saved "$fast"
    // alone.
    rig.model = QStringLiteral("reason");
    rig.control.inputsChanged();
    EXPECT_EQ(rig.effort.value, Effort::fast);

    // The menu form sets without remembering.
    rig.control.choose(true);
    EXPECT_EQ(rig.effort.value, Effort::thinking);
    EXPECT_EQ(rig.control.savedEffort(), QStringLiteral("$fast"));
}

namespace {

// A provider whose preparation can be made to fail and is counted. Its tools and call results are
// empty, since these tests look only at identity, grouping and preparation.
class FakeProvider : public ToolProviderProtocol {
public:
    FakeProvider(QString name, std::optional<QString> group, bool failPrepare = false)
        : m_id(QUuid::createUuid()), m_name(std::move(name)), m_group(std::move(group)), m_fail(failPrepare)
    {
    }
    QUuid id() const override { return m_id; }
    QString name() const override { return m_name; }
    std::optional<QString> group() const override { return m_group; }
    QCoro::Task<QList<ToolDefinition>> tools() override { co_return {}; }
    QCoro::Task<QString> call(QString, std::optional<QString>) override { co_return {}; }
    QCoro::Task<> prepare() override
    {
        // Counted before the possible throw, so failed attempts are included.
        ++prepared;
        if (m_fail)
            throw Error(QStringLiteral("Calendar access denied"));
        // This keyword makes the function a coroutine. The exception above is therefore kept in
        // the task and reaches whoever awaits it, instead of being thrown straight at the caller.
        co_return;
    }
    int prepared = 0;

private:
    QUuid m_id;
    QString m_name;
    std::optional<QString> m_group;
    bool m_fail;
};

// The service takes the cache's address and the control takes the service, so the declaration
// order must stay as it is. Calendar is the one provider whose preparation fails.
struct ToolRig {
    ToolService::ToolListCache cache{std::nullopt, MemoryConfig{}};
    ToolService service{&cache};
    Holder<QSet<QUuid>> selection;
    SceneStorage scene;
    ToolButtonModel control{selection.binding(), service, scene};
    std::shared_ptr<FakeProvider> time = std::make_shared<FakeProvider>(QStringLiteral("Time"), QStringLiteral("System Tools"));
    std::shared_ptr<FakeProvider> calendar =
        std::make_shared<FakeProvider>(QStringLiteral("Calendar"), QStringLiteral("System Tools"), true);
    // Having no group is what puts this provider into the "MCP" section of the menu.
    std::shared_ptr<FakeProvider> files = std::make_shared<FakeProvider>(QStringLiteral("files"), std::nullopt);

    // Kept apart from construction so that a test can let the control appear while the registry is
    // still empty.
    void load() { service.setProviders({time, calendar, files}); }
    // The control's save step runs on a change of the conversation's selection.
    void select(const QSet<QUuid> &ids)
    {
        selection.value = ids;
        control.selectionChanged();
    }
};

QString ids(std::initializer_list<QUuid> list)
{
    // Building expected texts with the model's own function keeps the tests independent of how ids
    // are written and ordered.
    return ToolButtonModel::savedText(QSet<QUuid>(list));
}

} // namespace

TEST(ToolButton, RestoreTable)
{
    ToolRig probe;
    // Saved text and expectation are functions because provider ids are random for each rig and
    // can be named only once that rig exists.
    struct Case {
        const char *name;
        std::function<QString(ToolRig &)> saved;
        std::function<QSet<QUuid>(ToolRig &)> expected;
    };
    // Saved ids replace the selection and are not added to it: in the second row files, selected
    // beforehand, disappears and the unregistered id is dropped. Empty text means no restore,
    // while text holding only junk does restore, to an empty set.
    const Case cases[] = {
        {"nothing saved leaves the selection", [](ToolRig &) { return QString(); },
         [](ToolRig &r) { return QSet<QUuid>{r.files->id()}; }},
        {"only registered ids come back",
         [](ToolRig &r) { return ids({r.time->id(), QUuid::createUuid()}); },
         [](ToolRig &r) { return QSet<QUuid>{r.time->id()}; }},
        {"pieces that are not ids are skipped",
         [](ToolRig &r) { return QStringLiteral("junk,,") + ids({r.files->id()}); },
         [](ToolRig &r) { return QSet<QUuid>{r.files->id()}; }},
        {"only junk empties the selection", [](ToolRig &) { return QStringLiteral("junk,more"); },
         [](ToolRig &) { return QSet<QUuid>{}; }},
    };
    for (const Case &c : cases) {
        ToolRig rig;
        rig.load();
        // Starting from a non-empty selection lets the table tell "left alone" from "emptied".
        rig.selection.value = {rig.files->id()};
        rig.scene.setValue(UserPreferencesKey::lastSelectedToolIDs, c.saved(rig));
        rig.control.appear();
        EXPECT_EQ(rig.selection.value, c.expected(rig)) << c.name;
    }
}

TEST(ToolButton, RestoreWaitsForTheRegistrysFirstLoad)
{
    ToolRig rig;
    rig.scene.setValue(UserPreferencesKey::lastSelectedToolIDs, ids({rig.time->id(), rig.files->id()}));
    rig.control.appear(); // the registry is still empty
    EXPECT_TRUE(rig.selection.value.isEmpty());
    // The saved text must survive the early appear(). If it were filtered against the empty
    // registry and written back, both ids would be lost before the providers arrive.
    EXPECT_EQ(rig.control.savedToolIDs(), ids({rig.time->id(), rig.files->id()}));

    // Loading the providers completes the pending restore by itself; no second appear() is needed.
    rig.load();
    EXPECT_EQ(rig.selection.value, (QSet<QUuid>{rig.time->id(), rig.files->id()}));
    rig.control.selectionChanged();
    EXPECT_EQ(rig.control.savedToolIDs(), ids({rig.time->id(), rig.files->id()}));
}

TEST(ToolButton, TurningOnPreparesFirstAndAFailureAlerts)
{
    ToolRig rig;
    rig.load();
    rig.control.appear();

    // The id is passed without braces here and with braces further down, and both forms must be
    // accepted. The selection is awaited because turning on first runs the provider's asynchronous
    // preparation.
    rig.control.toggle(rig.time->id().toString(QUuid::WithoutBraces));
    ASSERT_TRUE(test::spinUntil([&] { return rig.selection.value.contains(rig.time->id()); }));
    EXPECT_EQ(rig.time->prepared, 1);
    // A write through this rig's binding does not trigger the save step, so the test runs it by
    // hand before reading the saved ids.
    rig.control.selectionChanged();
    EXPECT_EQ(rig.control.savedToolIDs(), ids({rig.time->id()}));
    EXPECT_TRUE(rig.control.hasSelection());

    rig.control.toggle(rig.calendar->id().toString());
    ASSERT_TRUE(test::spinUntil([&] { return rig.control.showAlert(); }));
    EXPECT_EQ(rig.control.errorMessage(), QStringLiteral("Calendar access denied"));
    EXPECT_FALSE(rig.selection.value.contains(rig.calendar->id()));

    // Off never prepares.
    rig.control.toggle(rig.time->id().toString());
    // Checked without spinning the event loop: turning off takes effect before toggle() returns.
    EXPECT_TRUE(rig.selection.value.isEmpty());
    EXPECT_EQ(rig.time->prepared, 1);
    rig.select({});
    EXPECT_EQ(rig.control.savedToolIDs(), QString());
}

TEST(ToolButton, MenuSectionsByGroupWithMcpLast)
{
    ToolRig rig;
    EXPECT_TRUE(rig.control.empty());
    rig.load();
    rig.select({rig.files->id()});
    // Two providers share a group and so form one section; the one without a group gets its own.
    // That makes two sections for three providers.
    const QVariantList sections = rig.control.sections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].toMap()[QStringLiteral("title")], QStringLiteral("System Tools"));
    EXPECT_EQ(sections[0].toMap()[QStringLiteral("providers")].toList().size(), 2);
    const QVariantMap mcp = sections[1].toMap();
    EXPECT_EQ(mcp[QStringLiteral("title")], QStringLiteral("MCP"));
    const QVariantMap row = mcp[QStringLiteral("providers")].toList().at(0).toMap();
    EXPECT_EQ(row[QStringLiteral("name")], QStringLiteral("files"));
    EXPECT_TRUE(row[QStringLiteral("selected")].toBool());
}

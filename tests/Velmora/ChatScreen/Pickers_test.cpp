// The provider-and-model picker over the model service, and the
// conversation's settings menu.

#include "ChatScreenFixture.h"

#include "Foundation/UuidText.h"
#include "Velmora/ChatScreen/ConversationMenuModel.h"
#include "Velmora/ChatScreen/ProviderModelMenu.h"
#include "Velmora/Models/ModelCapabilityProvider.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "LLMClients/LLMClient.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/LLMVendor.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/ModelUtils.h"
#include "Velmora/Providers/ProviderModels.h"

#include "support/qml/QmlHarness.h"

#include <QQuickItem>
#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;

namespace {

// Capabilities by model id: "think" reasons, "web" searches and also takes the
// server search tool, "embed" is no chat model, "draw" makes images.
class TableCapabilities : public ModelCapabilityProvider {
public:
    // The provider id has no name here because it plays no part in the answer: a model gets the
    // same capabilities under each provider. Matching is a case-sensitive substring test on the
    // id, so a test gives a model a trait just by spelling it into the name, as in "think-1".
    CapabilityAnswer capability(const QString &, const QString &model, ModelCapabilityName capability) const override
    {
        using C = ModelCapabilityName;
        if (capability == C::reasoning)
            return model.contains(QLatin1String("think"));
        // One answer serves both search capabilities, so "web-2" has the two at once. The label
        // check for a single magnifier depends on that.
        if (capability == C::search || capability == C::server_search)
            return model.contains(QLatin1String("web"));
        if (capability == C::nonChat)
            return model.contains(QLatin1String("embed"));
        if (capability == C::imagen)
            return model.contains(QLatin1String("draw"));
        // An empty optional is no answer at all, which is different from answering false.
        return std::nullopt;
    }
};

// Member order matters. The model service is built from the capability service, and the menu is
// given pointers to both, so the menu is declared last: it is built after them and destroyed
// before them.
class PickersTest : public testing::Test, public ChatScreenFixture {
protected:
    // The inner braces are a list of capability providers with the table as its single entry, so
    // the answers in these tests come from the table.
    ModelCapabilityService capabilities{{std::make_shared<TableCapabilities>()}};
    ModelService service{capabilities};
    ProviderModelMenu menu;
    // Both ids are random and new for each test, so an expectation has to compare against the
    // member and not against a fixed text.
    const QUuid p1 = QUuid::createUuid();
    const QUuid p2 = QUuid::createUuid();

    PickersTest() { menu.setServices(&service, &capabilities, [] { return false; }); }

    // Flattens a provider's groups into one list of model ids, in the order of groups and rows. A
    // missing "groups" or "rows" key reads as an empty list, so a malformed map gives fewer models
    // instead of a failure here.
    QStringList rowModels(const QVariantMap &provider) const
    {
        QStringList models;
        for (const QVariant &group : provider.value("groups").toList())
            for (const QVariant &row : group.toMap().value("rows").toList())
                models.append(row.toMap().value("model").toString());
        return models;
    }
    // The same walk as rowModels, keeping just the rows whose "checked" is true. A row without
    // that key counts as unchecked.
    QStringList checkedRows(const QVariantMap &provider) const
    {
        QStringList models;
        for (const QVariant &group : provider.value("groups").toList())
            for (const QVariant &row : group.toMap().value("rows").toList())
                if (row.toMap().value("checked").toBool())
                    models.append(row.toMap().value("model").toString());
        return models;
    }
};

TEST_F(PickersTest, ProvidersAndModelsFromTheModelService)
{
    // "gpt-4o" is listed by two providers so that a choice without a provider has two rows to
    // match. "Second" has nothing but a non-chat model and drops out, so from here on providers[1]
    // is "Third".
    service.setProvidersModels({ProviderModels::create(p1, "First", {"gpt-4o", "think-1", "embed-3"}),
                                ProviderModels::create(p2, "Second", {"embed-only"}),
                                ProviderModels::create(QUuid::createUuid(), "Third", {"gpt-4o", "web-2"})});
    // The spy is made after the first list is set, so that first change is not in its count.
    QSignalSpy changes(&menu, &ProviderModelMenu::changed);
    // The list is a copy taken at this moment. It has to be fetched again after each change to the
    // menu or the service.
    auto providers = menu.providers();
    ASSERT_EQ(providers.size(), 2) << "non-chat models leave, and a provider left with none";
    const QVariantMap first = providers[0].toMap();
    EXPECT_EQ(first.value("name").toString(), QStringLiteral("First"));
    QStringList offered = rowModels(first);
    // Rows are collected group by group, and the order of the groups is not what this test is
    // about, so the ids are sorted before the comparison.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"gpt-4o", "think-1"}));

    // No provider recorded: the model is on wherever it is listed, no provider is checked.
    menu.setSelectedModel("gpt-4o");
    providers = menu.providers();
    EXPECT_EQ(checkedRows(providers[0].toMap()), QStringList{"gpt-4o"});
    EXPECT_EQ(checkedRows(providers[1].toMap()), QStringList{"gpt-4o"});
    EXPECT_FALSE(providers[0].toMap().value("checked").toBool());

    // With a provider recorded, the same model id under another provider no longer counts as the
    // choice.
    menu.setSelectedProviderId(uuidText(p1));
    providers = menu.providers();
    EXPECT_TRUE(providers[0].toMap().value("checked").toBool());
    EXPECT_TRUE(checkedRows(providers[1].toMap()).isEmpty());
    // p1 is still selected at this point, so the empty result shows that an unreadable id clears
    // the selection instead of leaving the earlier one.
    menu.setSelectedProviderId(QStringLiteral("not a uuid"));
    EXPECT_TRUE(menu.selectedProviderId().isEmpty());

    // The label is the display name followed by a symbol for what the model can do, here a light
    // bulb for reasoning.
    EXPECT_EQ(menu.rowLabel(uuidText(p1), "think-1"), ModelUtils::displayName("think-1") + QStringLiteral(" \U0001F4A1"));
    // "web-2" is not in the list of p1, yet it gets its label: the text is worked out from the id
    // and its capabilities, not looked up among the rows. It answers true to both search and
    // server_search and still shows one symbol.
    EXPECT_EQ(menu.rowLabel(uuidText(p1), "web-2"), ModelUtils::displayName("web-2") + QStringLiteral(" \U0001F50D")) << "one magnifier";

    QSignalSpy picks(&menu, &ProviderModelMenu::selected);
    menu.select(uuidText(p1), "gpt-4o");
    menu.select(uuidText(p1), "gpt-4o");
    EXPECT_EQ(picks.count(), 2) << "picking the chosen row reports it again";

    // An empty list is a valid state. The menu then offers a provider of its own, checked below by
    // its id and its nested first group.
    service.setProvidersModels({});
    EXPECT_GT(changes.count(), 0);
    providers = menu.providers();
    ASSERT_EQ(providers.size(), 1) << "no provider configured: the vendor cloud's list";
    EXPECT_EQ(providers[0].toMap().value("id").toString(), uuidText(cloudProviderID()));
    EXPECT_TRUE(providers[0].toMap().value("groups").toList().first().toMap().value("nested").toBool());
}

// The system's on-device model is named here for what it is, wherever it
// shows: its provider, its row, the name its client gives errors, its icon.
TEST_F(PickersTest, TheSystemModelWearsNoOtherPlatformsName)
{
    const LLMProvider system{foundationModelsProviderID(), LLMProviderSettings::foundationModels()};
    // The models come from the provider's own settings, awaited until the asynchronous answer
    // arrives, so the row under test is the one these settings really produce.
    const QStringList models = test::await(system.settings.availableModels());
    service.setProvidersModels({ProviderModels::create(system, models)});
    const QVariantList providers = menu.providers();
    ASSERT_EQ(providers.size(), 1);
    // The path is first provider, first group, first row.
    const QVariantMap row = providers[0].toMap().value("groups").toList().first().toMap().value("rows").toList().first().toMap();
    EXPECT_EQ(row.value("model").toString(), QStringLiteral("apple-foundation-model")) << "the stored id stays";
    EXPECT_EQ(providers[0].toMap().value("name").toString(), QStringLiteral("System Model"));
    EXPECT_EQ(row.value("label").toString(), QStringLiteral("System Model"));
    EXPECT_EQ(system.settings.makeClient()->name(), QStringLiteral("System Model"));
    EXPECT_EQ(ModelUtils::icon(models.first()), std::nullopt) << "no other platform's logo";
}

TEST_F(PickersTest, ACapabilityNarrowsTheListWithoutFamilies)
{
    service.setProvidersModels({ProviderModels::create(p1, "First", {"draw-1", "gpt-4o", "draw-2"})});
    // The capability is set by its name as text. "gpt-4o" answers false to it and leaves the list.
    menu.setCapability("imagen");
    const auto providers = menu.providers();
    ASSERT_EQ(providers.size(), 1);
    const auto groups = providers[0].toMap().value("groups").toList();
    ASSERT_EQ(groups.size(), 1);
    // No sorting here: with a single group the rows keep the order in which the provider listed
    // them.
    EXPECT_EQ(rowModels(providers[0].toMap()), (QStringList{"draw-1", "draw-2"}));
}

TEST_F(PickersTest, TitleMenuChoiceAndSettingsMenuBeforeAndWithAConversation)
{
    // No conversation yet: the choices become the defaults.
    auto screen = this->screen(nullptr);
    screen->selectModel(uuidText(p2), "think-1");
    EXPECT_EQ(settings.defaultModel(), QStringLiteral("think-1"));
    // Compared as parsed ids, so the way the setting writes the text, with braces or without,
    // makes no difference.
    EXPECT_EQ(QUuid::fromString(settings.defaultProviderID()), p2);
    EXPECT_EQ(screen->selectedProviderId(), uuidText(p2));

    ConversationMenuModel menuModel;
    // The menu model reads and writes through the screen's state. While that state has no
    // conversation, a choice lands in the default settings.
    menuModel.setState(screen->state());
    EXPECT_FALSE(menuModel.hasConversation());
    menuModel.chooseTemperature(1.4);
    EXPECT_DOUBLE_EQ(settings.defaultTemperature(), 1.4);
    // The symbol goes by range: 1.4 is high here, and further down 0.8 is low and 1.2 is medium,
    // so one limit lies between 0.8 and 1.2 and the other between 1.2 and 1.4.
    EXPECT_EQ(menuModel.temperatureSymbol(), QStringLiteral("thermometer.high"));

    const auto entries = menuModel.temperatureEntries();
    // Eleven entries with 0.0 at index 0 and 1.0 at index 5 fit steps of 0.2, which puts the
    // chosen 1.4 among them.
    ASSERT_EQ(entries.size(), 11);
    EXPECT_EQ(entries[0].toMap().value("label").toString(), QStringLiteral("0.0"));
    EXPECT_EQ(entries[5].toMap().value("label").toString(), QStringLiteral("1.0  (default)"));
    int checked = 0;
    for (const QVariant &entry : entries)
        checked += entry.toMap().value("checked").toBool();
    EXPECT_EQ(checked, 1);

    auto conversation = this->conversation(50);
    auto withConversation = this->screen(conversation);
    // The same menu model moves to another state. From here its choices change the conversation
    // and no longer the defaults.
    menuModel.setState(withConversation->state());
    const auto contexts = menuModel.contextEntries();
    EXPECT_EQ(contexts.size(), 22);
    // A count outside the offered values leaves each entry unchecked; the nearest one is not
    // marked in its place.
    for (const QVariant &entry : contexts)
        EXPECT_FALSE(entry.toMap().value("checked").toBool()) << "50 is not offered";
    menuModel.chooseContextCount(100);
    EXPECT_EQ(conversation->trackCount(), 100);
    // The temperature is set on the conversation behind the menu's back. The symbol still follows,
    // without another setState.
    conversation->setTemperature(0.8);
    EXPECT_EQ(menuModel.temperatureSymbol(), QStringLiteral("thermometer.low"));
    conversation->setTemperature(1.2);
    EXPECT_EQ(menuModel.temperatureSymbol(), QStringLiteral("thermometer.medium"));
    menuModel.toggleArchived();
    EXPECT_TRUE(conversation->isArchived());
    // The request is raised on the screen, as a flag that asks for the sheet, and not on the
    // conversation.
    menuModel.changePrompt();
    EXPECT_TRUE(withConversation->showPromptChangeSheet());
}

// The submenus read with the value they show checked, written as the menu
// writes it: "Temperature, 1.4", not the number's full precision.
TEST_F(PickersTest, TheSettingsSubmenusReadWithTheValueTheyShow)
{
    auto screen = this->screen(nullptr);
    ConversationMenuModel menuModel;
    menuModel.setState(screen->state());
    // 1.4 has no exact binary form and at full precision prints as 1.3999999999999999, which is
    // what the label must not read out.
    menuModel.chooseTemperature(1.4);
    EXPECT_EQ(menuModel.temperatureAccessibilityLabel(), QStringLiteral("Temperature, 1.4"));
    menuModel.chooseTemperature(1.0);
    EXPECT_EQ(menuModel.temperatureAccessibilityLabel(), QStringLiteral("Temperature, 1.0  (default)"));

    auto conversation = this->conversation(50);
    auto withConversation = this->screen(conversation);
    menuModel.setState(withConversation->state());
    menuModel.chooseContextCount(8);
    EXPECT_EQ(menuModel.contextAccessibilityLabel(), QStringLiteral("Context Messages, 8"))
        << "the conversation's count, which the submenu checks";
    // Two decimals survive: 0.25 is neither rounded to 0.3 nor cut to 0.2 to match the one-decimal
    // form of the entries.
    conversation->setTemperature(0.25);
    EXPECT_EQ(menuModel.temperatureAccessibilityLabel(), QStringLiteral("Temperature, 0.25"));
}

} // namespace

namespace {

// The picker as a menu: a submenu per provider with a divider between them,
// the chosen provider's and model's rows marked by a checkmark symbol (never
// a "✓" in a title), each model row leading with the model's icon.
TEST_F(PickersTest, ThePickerMenuDividesProvidersAndMarksTheChoice)
{
    service.setProvidersModels({ProviderModels::create(p1, "First", {"gpt-4o", "think-1"}),
                                ProviderModels::create(p2, "Second", {"claude-sonnet-4-5"}),
                                ProviderModels::create(QUuid::createUuid(), "Third", {"web-2"})});
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.ChatScreen
        Item {
            width: 400; height: 500
            property alias menu: menu
            ProviderModelSelectionMenu { id: menu; selectedModel: "claude-sonnet-4-5" }
        }
    )")) << h.errors().toStdString();
    auto *menuObject = h.root()->property("menu").value<QObject *>();
    auto *picker = qobject_cast<ProviderModelMenu *>(menuObject->property("picker").value<QObject *>());
    ASSERT_NE(picker, nullptr);
    // The QML creates its own picker, so the services are handed over after loading. They belong
    // to the fixture and outlive the harness, which is local to this test.
    picker->setServices(&service, &capabilities, [] { return false; });
    picker->setSelectedProviderId(uuidText(p2));
    // Filling builds the items from the picker's present state, so it comes after the services and
    // the provider are set. The menu need not be opened for it.
    QMetaObject::invokeMethod(menuObject, "fill");

    // In this notation "-" is a divider and "*" a marked row. Three providers give two dividers,
    // none at either end.
    EXPECT_EQ(QmlHarness::menuShape(menuObject), (QStringList{"First", "-", "Second*", "-", "Third"}));
    QObject *second = QmlHarness::subMenuTitled(menuObject, QStringLiteral("Second"));
    ASSERT_NE(second, nullptr);
    QQuickItem *row = QmlHarness::menuItemAt(second, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("modelIcon").toString(), QStringLiteral("claude-sonnet-4-5"));
    EXPECT_TRUE(row->property("marked").toBool());
    EXPECT_FALSE(row->property("text").toString().contains(QChar(0x2713)));
}

// Opened twice (filled each time), with submenus (the vendor cloud's
// families), the menu is taken down with its window without a crash.
TEST(ProviderModelSelectionMenu, FilledAgainAndTakenDownWithItsWindow)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.ChatScreen
        Item {
            width: 400; height: 300
            property alias menu: menu
            ProviderModelSelectionMenu { id: menu }
        }
    )", {}, QSize(400, 300))) << h.errors().toStdString();
    auto *menu = h.root()->property("menu").value<QObject *>();
    QMetaObject::invokeMethod(menu, "open");
    h.settle();
    const int rows = menu->property("count").toInt();
    // Without this check, an empty menu would pass the comparison after the second opening as 0 ==
    // 0.
    EXPECT_GT(rows, 0);
    QMetaObject::invokeMethod(menu, "close");
    QMetaObject::invokeMethod(menu, "open");
    h.settle();
    // The second filling has to replace the rows. If it appended them, the count would double.
    EXPECT_EQ(menu->property("count").toInt(), rows);
    // Loading another document takes the first one down, and the menu with it. A crash would end
    // the run here, so getting past this line is the result.
    h.loadData("import QtQuick\nItem {}");
    SUCCEED();
}

} // namespace

// The translation screen's real QML: what the controls allow, the counter,
// the cards and their direction, and removing one.

#include "Velmora/Preferences/PreferencesTestSupport.h"

#include "Foundation/UuidText.h"
#include "support/qml/QmlHarness.h"
#include "support/qml/QuickItems.h"

#include "Velmora/ChatScreen/ProviderModelMenu.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/ProviderModels.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Translation/TranslationViewModel.h"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace velmora {
namespace {

using namespace test;

// Holds what the screen's view model needs. The order of the members matters: settings refers to
// the stores in suites, so suites is declared first and destroyed last. The view model is a raw
// pointer that load() creates and the destructor deletes.
class TranslationScreenTest : public testing::Test {
protected:
    TestSuites suites;
    UserSettings settings{*suites.standard, *suites.shared, *suites.credentials, [] { return QStringLiteral("m"); }};
    QmlHarness h;
    TranslationViewModel *vm = nullptr;

    // Called by the test body, not by a SetUp, so vm is null and the scene is empty until then.
    void load()
    {
        TranslationServices services;
        services.shared = suites.shared.get();
        services.userSettings = &settings;
        // A router with no providers: the tests put models and results into the view model
        // directly.
        services.loadRouter = [] { return LLMRouter(QList<LLMProvider>()); };
        vm = new TranslationViewModel(services);
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Translation/TranslationScreen.qml")),
                           {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(vm)}}, QSize(800, 700)))
            << h.errors().toStdString();
        ASSERT_TRUE(h.waitForFrame());
    }
    ~TranslationScreenTest() override
    {
        // The loaded scene still has bindings to vm, and h outlives this destructor's body.
        // Loading an empty item first drops those bindings before the object behind them is
        // deleted.
        h.loadData("import QtQuick\nItem {}");
        delete vm;
    }
    QQuickItem *item(const char *name) { return h.find<QQuickItem>(QString::fromLatin1(name)); }
};

TEST_F(TranslationScreenTest, TheControlsFollowTheInput)
{
    load();
    EXPECT_FALSE(item("translateButton")->isEnabled());
    // The clear button is hidden through its opacity, so the check reads that and not its
    // visibility.
    EXPECT_EQ(item("clearButton")->opacity(), 0);
    EXPECT_EQ(item("counter")->property("text").toString(), QStringLiteral("0 / 5000"));
    h.typeText(QStringLiteral("Hi"));
    EXPECT_EQ(vm->inputText(), QStringLiteral("Hi"));
    EXPECT_TRUE(item("translateButton")->isEnabled());
    EXPECT_EQ(item("clearButton")->opacity(), 1);

    // Exactly 5000 characters are still within the limit and give plain text. One more turns the
    // counter into markup with a font tag, which is how the test recognises the highlighted state.
    vm->setInputText(QString(5000, QLatin1Char('x')));
    EXPECT_EQ(item("counter")->property("text").toString(), QStringLiteral("5000 / 5000"));
    vm->setInputText(QString(5001, QLatin1Char('x')));
    EXPECT_TRUE(item("counter")->property("text").toString().contains(QLatin1String("<font")));
    EXPECT_TRUE(item("translateButton")->isEnabled()); // the limit is only shown

    h.click(item("clearButton"));
    EXPECT_TRUE(vm->inputText().isEmpty());
}

TEST_F(TranslationScreenTest, CardsShowTheirResultsAndGoWhenRemoved)
{
    load();
    const TranslationModelWithProvider model{std::nullopt, QStringLiteral("gpt-4o")};
    // The result loaded next names this same model. The card ties the two together, so its remove
    // button later clears both the result and the choice of model.
    vm->toggleModel(model);
    vm->loadResults({{QUuid::createUuid(), "en", "ar", model, QStringLiteral("مرحبا")}});
    ASSERT_TRUE(h.waitForFrame());
    auto *text = item("resultText");
    ASSERT_TRUE(text);
    EXPECT_EQ(test::shownText(text), QStringLiteral("مرحبا"));
    // Arabic runs from right to left, so its text has to sit at the right edge although the user
    // interface itself is not mirrored by this test.
    EXPECT_EQ(text->property("horizontalAlignment").toInt(), int(Qt::AlignRight));
    EXPECT_FALSE(item("progress")->isVisible());
    h.saveShot(QStringLiteral("TranslationScreen-arabic"));

    h.click(item("removeButton"));
    EXPECT_FALSE(vm->hasResults());
    EXPECT_TRUE(vm->models().isEmpty());
}

TEST_F(TranslationScreenTest, TheModelButtonCountsTheChosenModels)
{
    load();
    // The count is shown for no model and again for two. Only with exactly one does it give way.
    EXPECT_TRUE(item("modelCount")->isVisible());
    vm->toggleModel({std::nullopt, QStringLiteral("gpt-4o")});
    ASSERT_TRUE(h.waitForFrame());
    EXPECT_FALSE(item("modelCount")->isVisible()); // one model: its name instead
    vm->toggleModel({std::nullopt, QStringLiteral("claude-3-5-sonnet")});
    ASSERT_TRUE(h.waitForFrame());
    EXPECT_TRUE(item("modelCount")->isVisible());
}

// The model menu is the chat's picker: a submenu per provider with a divider
// between them, each row leading with its model's icon; every chosen model is
// checked (two of one provider included) and its provider marked.
TEST_F(TranslationScreenTest, TheModelMenuShowsIconsAndEveryChosenModel)
{
    load();
    ModelCapabilityService capabilities;
    ModelService service{capabilities};
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    service.setProvidersModels({ProviderModels::create(first, "First", {"gpt-4o", "gpt-4o-mini", "o3"}),
                                ProviderModels::create(second, "Second", {"claude-sonnet-4-5"})});
    // The smaller model is chosen first on purpose: the view model keeps the order of choosing,
    // which the last check of this test relies on.
    vm->toggleModel({first, QStringLiteral("gpt-4o-mini")});
    vm->toggleModel({first, QStringLiteral("gpt-4o")});

    auto *menu = h.find<QObject>(QStringLiteral("modelMenu"));
    ASSERT_NE(menu, nullptr);
    auto *picker = qobject_cast<ProviderModelMenu *>(menu->property("picker").value<QObject *>());
    ASSERT_NE(picker, nullptr);
    // The menu's picker gets its services only now, so fill has to be invoked afterwards to build
    // the rows from them. It is called by name because it belongs to the QML object.
    picker->setServices(&service, &capabilities, [] { return false; });
    QMetaObject::invokeMethod(menu, "fill");

    // The star marks a provider with a chosen model and the dash is the divider. "Second" has no
    // chosen model, so it stays bare.
    EXPECT_EQ(QmlHarness::menuShape(menu), (QStringList{"First*", "-", "Second"}));
    QObject *firstMenu = QmlHarness::subMenuTitled(menu, QStringLiteral("First"));
    ASSERT_NE(firstMenu, nullptr);
    QStringList rows;
    // Goes down into nested submenus, so the rows are found however deep they sit. A std::function
    // is used because the lambda has to call itself.
    std::function<void(QObject *)> walk = [&](QObject *of) {
        for (int i = 0; i < of->property("count").toInt(); ++i) {
            QQuickItem *item = QmlHarness::menuItemAt(of, i);
            // An entry that opens a submenu is only a way in: its contents are walked and it is
            // not counted as a row itself.
            if (auto *submenu = item->property("subMenu").value<QObject *>()) {
                walk(submenu);
                continue;
            }
            // Entries without a model icon are passed over, which leaves just the model rows.
            const QString icon = item->property("modelIcon").toString();
            if (!icon.isEmpty())
                rows << icon + (item->property("marked").toBool() ? "*" : "");
        }
    };
    walk(firstMenu);
    // Sorted so that the comparison does not depend on the order or nesting of the menu.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"gpt-4o*", "gpt-4o-mini*", "o3"}));

    // A pick toggles the model.
    picker->select(uuidText(first), QStringLiteral("o3"));
    EXPECT_EQ(vm->models().size(), 3);
    // This model was already chosen, so picking it takes it out again. From gpt-4o-mini, gpt-4o,
    // o3 the other two remain in their order.
    picker->select(uuidText(first), QStringLiteral("gpt-4o"));
    EXPECT_EQ(vm->models(), (QList<TranslationModelWithProvider>{{first, "gpt-4o-mini"}, {first, "o3"}}));
}

// The full language list: a source pick closes it at once; a target list
// stays open through several picks and hands over the last one when closed,
// put in front of the recent list (the oldest of three dropped).
TEST(LanguageSelectionView, ASourcePickClosesATargetListStaysOpen)
{
    QmlHarness h;
    // Both kinds of list run through the same two picks, and only the expected outcome differs.
    for (const bool source : {true, false}) {
        SCOPED_TRACE(source);
        ASSERT_TRUE(h.loadData(R"(
            import QtQuick
            import Velmora.Translation
            LanguageSelectionView {
                property var closes: []
                recentLanguages: ["fr", "de", "es"]
                selectedLanguageIdentifier: "fr"
                onDismissed: (identifier, recent) => closes.push({ identifier: identifier, recent: recent })
            })", {{QStringLiteral("source"), source}}, QSize(340, 700)))
            << h.errors().toStdString();
        QObject *view = h.root();
        // For a source list this first pick already closes it, so its first dismissal carries
        // "ja". For a target list the second pick simply replaces the first.
        QMetaObject::invokeMethod(view, "pick", Q_ARG(QVariant, QStringLiteral("ja")));
        QMetaObject::invokeMethod(view, "pick", Q_ARG(QVariant, QStringLiteral("it")));
        if (!source) {
            // A target list has handed over nothing after two picks. Only the close button makes
            // it report.
            EXPECT_TRUE(view->property("closes").toList().isEmpty());
            h.click(h.find<QQuickItem>(QStringLiteral("closeButton")));
        }
        // Only the first dismissal is examined, and at least one is required, because the second
        // pick is also sent to a source list that has already closed.
        const QVariantList closes = view->property("closes").toList();
        ASSERT_GE(closes.size(), 1);
        const QVariantMap first = closes.first().toMap();
        EXPECT_EQ(first.value("identifier").toString(), source ? "ja" : "it");
        // The recent list is built once from the list the view was opened with. For a target, "it"
        // goes before fr and de, "es" drops out, and the passing pick "ja" leaves no trace.
        EXPECT_EQ(first.value("recent").toStringList(),
                  source ? QStringList({"ja", "fr", "de"}) : QStringList({"it", "fr", "de"}));
        // Automatic detection makes sense only for the source, so a target list hides the entry.
        EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("autoDetect"))->isVisible(), source);
    }
}

} // namespace
} // namespace velmora

// The translation settings: the language list's rules (reordering every way,
// removing, adding) and the settings page in its real QML, from its entry row
// to the language page, whose rows are dragged into order, removed and added
// as a user does, each change stored at once.
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"
#include "support/qml/QmlHarness.h"
#include "support/qml/QuickItems.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Translation/TranslationLanguageSettings.h"
#include "Velmora/Translation/TranslationUtils.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One row of the table below. Both numbers are positions in the list before the move, and the
// target names the gap in front of that entry, so it may equal the list's size.
struct Move {
    int from;
    int to;
    QStringList order; // empty: nothing changes and nothing is stored
};

TEST(TranslationLanguageSettings, MoveTakesAnEntryBeforeTheOneAtTheTarget)
{
    const QStringList start{"en", "fr", "de", "ja"};
    // Worked through for 0 to 2: "en" goes before "de", and since its own place closes up it ends
    // at index 1. Target 4 is the end of the four entries. Moving 1 to 2 puts "fr" before "de",
    // where it already is. A source of -1 or 4 and a target of -1 or 5 are out of range and
    // ignored.
    const Move moves[] = {
        {0, 2, {"fr", "en", "de", "ja"}}, // down by one
        {0, 4, {"fr", "de", "ja", "en"}}, // to the end
        {1, 3, {"en", "de", "fr", "ja"}},
        {3, 0, {"ja", "en", "fr", "de"}}, // to the start
        {2, 1, {"en", "de", "fr", "ja"}}, // up by one
        {1, 1, {}},                       // onto itself
        {1, 2, {}},                       // before the next one: where it is
        {-1, 0, {}},
        {4, 0, {}},
        {0, 5, {}},
        {0, -1, {}},
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(std::to_string(m.from) + " to " + std::to_string(m.to));
        // Each case gets its own directory and store, so every move starts from the same order.
        test::TempDir dir;
        SettingsStore store(dir.filePath(QStringLiteral("shared.sqlite")));
        TranslationUtils::setEnabledLanguages(store, start);
        TranslationLanguageSettings settings(store);
        // Counts the notifications: one for a move that changes the order, none for one that does
        // not, so that listeners are not woken for nothing.
        QSignalSpy changed(&settings, &TranslationLanguageSettings::changed);
        settings.move(m.from, m.to);
        const QStringList expected = m.order.isEmpty() ? start : m.order;
        EXPECT_EQ(settings.enabledLanguages(), expected);
        EXPECT_EQ(TranslationUtils::enabledLanguages(store), expected) << "stored as shown";
        EXPECT_EQ(changed.size(), m.order.isEmpty() ? 0 : 1);
    }
}

TEST(TranslationLanguageSettings, RemoveTakesEveryCopyAndAddAppendsFromTheRest)
{
    test::TempDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("shared.sqlite")));
    // "en" is stored twice because writing does not remove duplicates, so the settings have to
    // cope with them.
    TranslationUtils::setEnabledLanguages(store, {"en", "fr", "en"});
    TranslationLanguageSettings settings(store);
    EXPECT_FALSE(settings.availableLanguages().contains(QStringLiteral("fr")));
    // Both copies go in one step. That leaves a single language, and from then on removing is
    // refused.
    settings.remove(QStringLiteral("en"));
    EXPECT_EQ(settings.enabledLanguages(), QStringList{"fr"});
    EXPECT_FALSE(settings.canRemove()) << "the last one stays";
    EXPECT_TRUE(settings.availableLanguages().contains(QStringLiteral("en")));
    settings.add(QStringLiteral("ja"));
    EXPECT_EQ(TranslationUtils::enabledLanguages(store), (QStringList{"fr", "ja"}));
    EXPECT_TRUE(settings.canRemove());
    // The languages on offer are the supported ones without the enabled ones, here without "fr"
    // and "ja".
    EXPECT_EQ(settings.availableLanguages().size(), TranslationUtils::supportedLanguages().size() - 2);
}

// Opens the real settings page on its language list before each test. The page works on the
// process-wide shared defaults, so the helpers can compare what the rows show with what is stored.
class TranslationSettingsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written before the page is loaded, so that it starts from a known list whatever an
        // earlier test left in the shared store.
        TranslationUtils::setEnabledLanguages(sharedDefaults(), {"en", "fr", "de", "ja"});
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Translation/TranslationSettingsScreen.qml")), {},
                           QSize(540, 900)))
            << h.errors().toStdString();
        ASSERT_TRUE(h.waitForFrame());
        h.click(h.find<QQuickItem>(QStringLiteral("languagesRow")));
        // The rows exist before the page has finished sliding in. Waiting for the stack to stop
        // being busy as well keeps later clicks and drags from aiming at positions that are still
        // moving.
        ASSERT_TRUE(test::spinUntil([&] { return !rows("enabled:").isEmpty(); }));
        auto *stack = h.find<QObject>(QStringLiteral("translationSettingsStack"));
        ASSERT_TRUE(test::spinUntil([&] { return !stack->property("busy").toBool(); }));
        ASSERT_TRUE(h.waitForFrame());
    }

    // The codes of the rows shown under a prefix ("enabled:", "available:"), top to bottom.
    QStringList rows(const QString &prefix) const
    {
        // Collects the visible items by the prefix of their object name, then sorts them by where
        // they are drawn.
        QList<QQuickItem *> found;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName().startsWith(prefix) && child->isVisible())
                    found << child;
                walk(child);
            }
        };
        walk(h.window()->contentItem());
        // The order of child items need not be the order on screen, above all after a drag. Scene
        // coordinates make rows under different parents comparable.
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        QStringList codes;
        for (QQuickItem *row : found)
            codes << row->objectName().mid(prefix.size());
        return codes;
    }
    QQuickItem *row(const QString &name) const { return h.find<QQuickItem>(name); }
    // The buttons carry the same object name in every row, so the search starts at the row and not
    // at the window.
    QQuickItem *button(const QString &rowName, const char *name) const
    {
        return test::findItem(row(rowName), QString::fromUtf8(name));
    }
    // Drags the row's handle (at its left end) by dy, in steps, as a pointer does.
    void drag(const QString &rowName, int dy)
    {
        QQuickItem *r = row(rowName);
        ASSERT_NE(r, nullptr);
        // The handle is taken 18 pixels from the left edge at half the row's height. The point is
        // fixed before the press, since the row itself may move during the drag.
        const QPoint from = r->mapToScene(QPointF(18, r->height() / 2)).toPoint();
        QTest::mousePress(h.window(), Qt::LeftButton, Qt::NoModifier, from);
        // Ten small moves let the drag be recognised and the row pass its neighbours one by one.
        // Multiplying before dividing keeps the integer steps even, and the tenth lands exactly on
        // dy.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(h.window(), from + QPoint(0, dy * step / 10), 10);
        QTest::mouseRelease(h.window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, dy));
        // Lets the scene come to rest, so that the caller reads the final order.
        h.settle();
    }
    // Read from the store and not from the page, which shows that a change was saved at once.
    QStringList stored() const { return TranslationUtils::enabledLanguages(sharedDefaults()); }

    QmlHarness h;
};

TEST_F(TranslationSettingsPage, RowsAreDraggedIntoOrderRemovedAndAdded)
{
    EXPECT_EQ(rows("enabled:"), (QStringList{"en", "fr", "de", "ja"}));
    // Drag distances are given in row heights, so the test does not depend on the pixel size of a
    // row.
    const qreal height = row(QStringLiteral("enabled:en"))->height();

    // Two rows down carries "en" past "fr" and "de", to just before "ja".
    drag(QStringLiteral("enabled:en"), int(2 * height));
    EXPECT_EQ(stored(), (QStringList{"fr", "de", "en", "ja"}));
    EXPECT_EQ(rows("enabled:"), stored());
    // Three rows up takes the last entry to the very top.
    drag(QStringLiteral("enabled:ja"), int(-3 * height));
    EXPECT_EQ(stored(), (QStringList{"ja", "fr", "de", "en"}));
    drag(QStringLiteral("enabled:fr"), int(height / 4));
    EXPECT_EQ(stored(), (QStringList{"ja", "fr", "de", "en"})) << "less than half a row moves nothing";

    h.click(button(QStringLiteral("enabled:de"), "removeButton"));
    EXPECT_EQ(stored(), (QStringList{"ja", "fr", "en"}));
    EXPECT_TRUE(rows("available:").contains(QStringLiteral("de")));
    // An added language goes to the end of the enabled list and leaves the available ones.
    h.click(button(QStringLiteral("available:ko"), "addButton"));
    EXPECT_EQ(stored(), (QStringList{"ja", "fr", "en", "ko"}));
    EXPECT_EQ(rows("enabled:"), stored());
    EXPECT_FALSE(rows("available:").contains(QStringLiteral("ko")));

    // Each button is looked up only when its turn comes, because every removal changes the rows.
    // "ko" is left out so that one language remains.
    for (const char *code : {"ja", "fr", "en"})
        h.click(button(QStringLiteral("enabled:") + QString::fromUtf8(code), "removeButton"));
    EXPECT_EQ(stored(), QStringList{"ko"});
    EXPECT_FALSE(button(QStringLiteral("enabled:ko"), "removeButton")->isVisible()) << "the last language stays";
}

TEST_F(TranslationSettingsPage, BackReturnsToTheEntryRow)
{
    // The fixture has already opened the language page, so going back is the first step here.
    h.click(h.find<QQuickItem>(QStringLiteral("backButton")));
    auto *stack = h.find<QObject>(QStringLiteral("translationSettingsStack"));
    // Not being busy is no proof on its own, since it could also hold before the transition
    // begins. A depth of 1 shows that only the entry page is left on the stack.
    ASSERT_TRUE(test::spinUntil([&] { return !stack->property("busy").toBool() && stack->property("depth").toInt() == 1; }));
    EXPECT_TRUE(test::spinUntil([&] { return rows("enabled:").isEmpty(); }));
    EXPECT_TRUE(h.find<QQuickItem>(QStringLiteral("languagesRow"))->isVisible());
}

} // namespace
} // namespace velmora

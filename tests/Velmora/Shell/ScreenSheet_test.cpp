// The main window's screen sheet as real QML offscreen: it builds the screen
// it names only while open, closes on the screen's done() and on Escape, and
// builds the screen anew at each opening (no state of the last one shows).

#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>

using namespace velmora;

namespace {

TEST(ScreenSheet, BuildsItsScreenWhileOpenAndClosesOnDoneOrEscape)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Shell
        Item {
            width: 800; height: 700
            property alias sheet: sheet
            ScreenSheet { id: sheet; objectName: "sheet"; screenName: "HelpScreen"; preferredWidth: 560; preferredHeight: 560 }
        })", {}, QSize(800, 700)))
        << h.errors().toStdString();
    auto *sheet = h.find<QObject>("sheet");
    ASSERT_TRUE(sheet);
    auto *loader = h.find<QQuickItem>("screenSheetLoader:HelpScreen");
    ASSERT_TRUE(loader);
    auto screen = [&] { return qvariant_cast<QQuickItem *>(loader->property("item")); };
    EXPECT_EQ(screen(), nullptr) << "nothing is built while closed";

    auto openSheet = [&] {
        QMetaObject::invokeMethod(sheet, "open");
        return spinUntil([&] {
            h.settle();
            return sheet->property("opened").toBool() && screen() && screen()->width() > 0;
        });
    };
    ASSERT_TRUE(openSheet());
    EXPECT_LE(qvariant_cast<QQuickItem *>(sheet->property("contentItem"))->width(), 560);
    QPointer<QQuickItem> first = screen();
    h.click(h.find<QQuickItem>("helpDone"));
    ASSERT_TRUE(spinUntil([&] { h.settle(); return !sheet->property("visible").toBool(); })) << "done() closes it";
    EXPECT_TRUE(first.isNull()) << "and its screen goes";

    ASSERT_TRUE(openSheet());
    h.keyClick(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { h.settle(); return !sheet->property("visible").toBool(); })) << "Escape closes it";
    EXPECT_EQ(screen(), nullptr);
}

} // namespace

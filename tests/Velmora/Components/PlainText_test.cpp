// Texts that come from users and peers (names, titles, tool output, server
// messages) are drawn as they are: markup in them neither fetches an image
// from its address nor brings down a control whose label cannot take an
// image. The kit's components are shown with such a text next to a local
// server that counts what is asked of it, and every view's sources are held
// to the rule that makes it so.

#include "support/ScriptedHttpServer.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

using velmora::test::ScriptedHttpServer;

TEST(PlainText, TheKitsComponentsShowMarkupAsItIs)
{
    ScriptedHttpServer peer;
    const QString hostile = QStringLiteral(R"(<img src="%1"><b>Name</b>)").arg(peer.url("/seen.png").toString());
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Layouts
        import Velmora.Theme
        import Velmora.Components
        import Velmora.Sheets
        import Velmora.ProviderSettings
        ColumnLayout {
            required property string hostile
            FormSection { title: hostile }
            FormField { title: hostile }
            SectionHeader { text: hostile }
            MenuLabel { text: hostile }
            DropMenuLabel { text: hostile }
            Badge { text: hostile }
            TabLabel { label: hostile }
            LinearButton { text: hostile }
            ShapedBorderedButton { text: hostile }
            PromptItemView { title: hostile }
            NavigationPreview { title: hostile }
            KitMenu {
                objectName: "menu"
                KitMenuItem { text: hostile; subtitle: hostile; shortcutText: hostile }
            }
            AlertDialog { title: hostile; message: hostile; shown: true }
        }
    )", {{QStringLiteral("hostile"), hostile}}, QSize(700, 900))) << h.errors().toStdString();
    ASSERT_TRUE(h.waitForFrame());
    QMetaObject::invokeMethod(h.find<QObject>(QStringLiteral("menu")), "popup");
    ASSERT_TRUE(h.waitForFrame());
    QTest::qWait(300);
    h.settle();
    EXPECT_EQ(peer.requestCount(), 0) << "an image named in a text was fetched";
}

// Every Text or Label whose text is not a fixed literal says how it is drawn,
// and no control of the platform style whose label would draw markup (or
// crash on an image in it) shows anything but a fixed literal.
TEST(PlainText, ViewsDeclareHowTheyDrawWhatTheyAreGiven)
{
    const QRegularExpression item(QStringLiteral(R"(^([ \t]*)(?:component\s+\w+\s*:\s*|[\w.]+\s*:\s*)?(Text|Label|MenuItem|Button|ItemDelegate|TabButton|RoundButton|CheckBox|RadioButton|Switch)\s*\{)"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpression literal(QStringLiteral(R"(^(qsTr\("(?:[^"\\]|\\.)*"\)|"(?:[^"\\]|\\.)*")\s*(;|$))"));
    const QRegularExpression textBinding(QStringLiteral(R"((?:^|[;\n{])\s*text\s*:\s*([^\n]*))"));
    const QRegularExpression format(QStringLiteral(R"((?:^|[;\n{])\s*textFormat\s*:)"));
    const QRegularExpression ownLabel(QStringLiteral(R"((?:^|[;\n{])\s*contentItem\s*:)"));
    const QRegularExpression nested(QStringLiteral(R"(\{[^{}]*\})"));
    QStringList offenders;
    QDirIterator files(QStringLiteral(VELMORA_SOURCE_DIR "/src"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        for (auto match = item.globalMatch(source); match.hasNext();) {
            const auto m = match.next();
            // The item's own body, its nested blocks taken out.
            qsizetype end = m.capturedEnd();
            for (int depth = 1; depth > 0 && end < source.size(); ++end)
                depth += source.at(end) == u'{' ? 1 : source.at(end) == u'}' ? -1 : 0;
            QString body = source.mid(m.capturedEnd(), end - m.capturedEnd() - 1);
            for (QString before; before != body;) {
                before = body;
                body.replace(nested, QStringLiteral("{}"));
            }
            const auto text = textBinding.match(body);
            if (text.hasMatch() && literal.match(text.captured(1).trimmed()).hasMatch())
                continue;
            const bool drawsItself = m.captured(2) == u"Text" || m.captured(2) == u"Label";
            if (drawsItself ? format.match(body).hasMatch() : (!text.hasMatch() || ownLabel.match(body).hasMatch()))
                continue;
            offenders << QStringLiteral("%1:%2").arg(path.mid(int(qstrlen(VELMORA_SOURCE_DIR)) + 1))
                             .arg(source.left(m.capturedStart()).count(u'\n') + 1);
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join(u'\n').toStdString();
}

} // namespace

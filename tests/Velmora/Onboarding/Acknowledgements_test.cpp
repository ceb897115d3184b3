/*
 * Checks the reading of a licence list at three levels: decoding a property list from bytes, the
 * list that the build wrote, and the screen that shows it. Small helpers assemble the XML from
 * pieces, so that a case can add, drop or distort one part. The built list is held against the
 * table in the source tree. The screen test rewrites one temporary file under a living model to
 * see when it is read again, and the last test checks where long texts are cut.
 */
#include "Velmora/Onboarding/Acknowledgements.h"

#include "support/TempDir.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QQuickItem>
#include <QSignalSpy>

using namespace velmora;

namespace {

// The body goes in as it is, unescaped, so a caller has to pass well-formed XML for the root
// element.
QByteArray plist(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// extra is raw XML placed between Type and FooterText, so it must hold complete pairs of a key and
// its value. The title also ends up in the footer, which lets a test tell whose text it sees.
QByteArray entry(const QByteArray &title, const QByteArray &extra = {})
{
    return "<dict><key>Title</key><string>" + title + "</string><key>Type</key><string>MIT</string>" + extra +
           "<key>FooterText</key><string>Licence of " + title + "</string></dict>";
}

// The texts of the visible Text items under item, in order.
QStringList textsUnder(QQuickItem *item)
{
    // Depth first: an item's own text comes before those of its descendants. An invisible child is
    // skipped together with its whole subtree.
    QStringList texts;
    for (QQuickItem *child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->inherits("QQuickText"))
            texts << child->property("text").toString();
        texts << textsUnder(child);
    }
    return texts;
}

} // namespace

TEST(Acknowledgements, DecodesTheListOrFailsWhole)
{
    struct Case {
        const char *name;
        QByteArray data;
        std::optional<QStringList> titles; // none: the decode fails
    };
    const Case cases[] = {
        {"two entries in file order", plist("<array>" + entry("B") + entry("A") + "</array>"), QStringList{"B", "A"}},
        {"an empty array", plist("<array/>"), QStringList{}},
        {"extra keys of any kind",
         plist("<array>" + entry("A", "<key>N</key><integer>3</integer><key>D</key><dict><key>x</key><true/></dict>") +
               "</array>"),
         QStringList{"A"}},
        {"an entry without Type",
         plist("<array><dict><key>Title</key><string>A</string><key>FooterText</key><string>t</string></dict></array>"),
         std::nullopt},
        {"a Title that is no string",
         plist("<array><dict><key>Title</key><integer>1</integer><key>Type</key><string>t</string>"
               "<key>FooterText</key><string>t</string></dict></array>"),
         std::nullopt},
        {"a dictionary at the root", plist("<dict/>"), std::nullopt},
        {"not XML", "Title=A", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stays without a value when decoding throws. That keeps a failed decode apart from an
        // empty array, which gives an empty list.
        std::optional<QStringList> titles;
        try {
            QStringList names;
            for (const License &license : decodeLicenses(c.data))
                names << license.name;
            titles = names;
        } catch (const std::exception &) {
        }
        EXPECT_EQ(titles, c.titles);
    }
}

// The list the build writes names every library of the table, each with its
// version, its licence and the licence's text: the text a user reads, not the
// packaging metadata around it in the distribution's copyright files.
TEST(Acknowledgements, TheBuiltListHasEveryLibraryWithItsVersionAndLicence)
{
    QFile table(QStringLiteral(VELMORA_SOURCE_DIR "/src/Velmora/Onboarding/acknowledgements.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList expected;
    // Comment lines starting with # and lines without a tab, such as the empty one after the last
    // newline, name no library. The name is the first column.
    for (const QByteArray &line : table.readAll().split('\n'))
        if (!line.startsWith('#') && line.contains('\t'))
            expected << QString::fromUtf8(line.split('\t').first());

    QFile built(AcknowledgementsModel::defaultPath());
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    const std::vector<License> licenses = decodeLicenses(built.readAll());
    // A number, at least one dotted part and an optional suffix of small letters: 1.2.3 and
    // 2.0-beta match, while a bare 3 or 1.2-rc1 does not.
    const QRegularExpression version(QStringLiteral("^[0-9]+(\\.[0-9A-Za-z]+)+(-[a-z]+)?$"));
    // With the multiline option the ^ matches at the start of every line, so a field in the middle
    // of a text is found too.
    const QRegularExpression packaging(
        QStringLiteral("^(Format|Files|Files-Excluded|Upstream-Name|Upstream-Contact|Source|Comment|Disclaimer):"),
        QRegularExpression::MultilineOption);
    QStringList names;
    for (const License &license : licenses) {
        SCOPED_TRACE(license.name.toStdString());
        names << license.name;
        EXPECT_TRUE(version.match(license.version).hasMatch()) << license.version.toStdString();
        EXPECT_FALSE(license.type.isEmpty());
        // A lower bound that a bare licence name or a one-line reference would not reach.
        EXPECT_GT(license.license.size(), 200);
        const auto field = packaging.match(license.license);
        EXPECT_FALSE(field.hasMatch()) << field.captured().toStdString();
        for (const char *metadata : {"debianized", "/usr/share/common-licenses", "Debian systems"})
            EXPECT_FALSE(license.license.contains(QLatin1String(metadata))) << metadata;
    }
    // Compares the order as well as the names, so the built list has to follow the table line by
    // line.
    EXPECT_EQ(names, expected);
    // front() below needs an element, and the EXPECT above does not stop the test when the list is
    // empty.
    ASSERT_FALSE(licenses.empty());
    EXPECT_TRUE(licenses.front().license.startsWith(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")))
        << licenses.front().license.left(200).toStdString();
}

TEST(AcknowledgementsScreen, ReadsTheListEachTimeItIsShownAndKeepsItWhenUnreadable)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("output.plist"));
    // The file is closed when the lambda returns, so the data is complete on disk before the model
    // reads it. The ASSERT leaves just the lambda, not the test.
    const auto write = [&](const QByteArray &data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    };
    write(plist("<array>" + entry("A", "<key>Version</key><string>1.2.3</string>") + "</array>"));
    AcknowledgementsModel model(path);
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Onboarding/AcknowledgementsScreen.qml")),
                       {{QStringLiteral("model"), QVariant::fromValue(&model)}}, QSize(640, 800)))
        << h.errors().toStdString();
    h.settle();
    EXPECT_EQ(model.names(), QStringList{"A"});
    // Each library with its version and its licence's name above the text.
    const QStringList shown = textsUnder(h.find<QQuickItem>(QStringLiteral("acknowledgementsList")));
    const qsizetype name = shown.indexOf(QStringLiteral("A"));
    ASSERT_GE(name, 0) << shown.join(u'|').toStdString();
    // The four texts from the name on must be name, version, type and footer, with nothing between
    // them.
    EXPECT_EQ(shown.mid(name, 4), (QStringList{"A", "1.2.3", "MIT", "Licence of A"})) << shown.join(u'|').toStdString();

    write(plist("<array>" + entry("A") + entry("B", "<key>Version</key><string>2.0</string>") + "</array>"));
    // The test does not call loadPackages here: hiding and showing the window alone has to bring
    // in the second entry.
    h.window()->hide();
    h.window()->show();
    h.settle();
    EXPECT_EQ(model.names(), (QStringList{"A", "B"}));
    h.saveShot(QStringLiteral("Onboarding-Acknowledgements-two"));

    // Undecodable data sets the error message and leaves the two names of the last good reading.
    write("broken");
    model.loadPackages();
    EXPECT_EQ(model.names(), (QStringList{"A", "B"}));
    EXPECT_FALSE(model.errorMessage().isEmpty());

    // The signal belongs to the QML root, which has no C++ class here to take a member pointer
    // from, hence the string form.
    QSignalSpy done(h.root(), SIGNAL(done()));
    h.click(h.find<QQuickItem>(QStringLiteral("acknowledgementsOK")));
    EXPECT_EQ(done.size(), 1);
}

TEST(Acknowledgements, LongLicencesComeInPiecesAtParagraphs)
{
    const QString paragraph = QString(30, u'x');
    // Two paragraphs and the blank line between them take 30 + 2 + 30 = 62 characters and fit into
    // 70; a third would make 94. Five paragraphs therefore come out as two, two and one, without
    // the separator at the cuts.
    const QStringList pieces = AcknowledgementsModel::pieces(QStringList(5, paragraph).join(QStringLiteral("\n\n")), 70);
    EXPECT_EQ(pieces, (QStringList{paragraph + "\n\n" + paragraph, paragraph + "\n\n" + paragraph, paragraph}));
    // One paragraph of 4 * 30 + 3 = 123 characters with no blank line to cut at. It still has to
    // be divided, here into two pieces.
    const QString longOne = QStringList(4, paragraph).join(u'\n');
    EXPECT_EQ(AcknowledgementsModel::pieces(longOne, 70).size(), 2);
}

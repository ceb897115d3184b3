// The form of the tool choice: switches that follow the toggle rule of the
// menu, collapsible sections, and the servers that cannot be used.
#include "Foundation/UuidText.h"
#include "Velmora/ChatInputBar/ToolSelectionViewModel.h"
#include "Velmora/Caches/ObjectCache.h"
#include "Velmora/Tools/ToolService.h"

#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;

namespace {

// A provider without tools whose only interesting step is prepare, which either succeeds or
// throws, and counts its calls.
class PreparingProvider : public ToolProviderProtocol {
public:
    PreparingProvider(QString name, std::optional<QString> group, bool fails)
        : m_name(std::move(name)), m_group(std::move(group)), m_fails(fails)
    {
    }
    QUuid id() const override { return m_id; }
    QString name() const override { return m_name; }
    std::optional<QString> group() const override { return m_group; }
    QCoro::Task<QList<ToolDefinition>> tools() override { co_return {}; }
    QCoro::Task<QString> call(QString, std::optional<QString>) override { co_return QString(); }
    QCoro::Task<> prepare() override
    {
        // Counted before the failure is raised, so a refused attempt counts as well.
        ++prepared;
        if (m_fails)
            throw Error(QStringLiteral("Calendar access was refused"));
        // This keyword makes the function a coroutine, so the error above is carried by the task
        // to whoever awaits it instead of leaving the call itself.
        co_return;
    }
    int prepared = 0;

private:
    // A fresh id for each instance; selection and switches go by id, not by name.
    QUuid m_id = QUuid::createUuid();
    QString m_name;
    std::optional<QString> m_group;
    bool m_fails;
};

// The order of the members is the order of construction: the service needs the cache, and the
// model needs the service. The closures capture this, so a form must not be copied or moved.
struct Form {
    ToolService::ToolListCache cache{std::nullopt, MemoryConfig{}};
    ToolService service{&cache};
    QSet<QUuid> selection;
    std::shared_ptr<PreparingProvider> time = std::make_shared<PreparingProvider>("Time", "System Tools", false);
    std::shared_ptr<PreparingProvider> calendar = std::make_shared<PreparingProvider>("Calendar", "System Tools", true);
    std::shared_ptr<PreparingProvider> server = std::make_shared<PreparingProvider>("filesystem", std::nullopt, false);
    // The model reads and writes the choice through these two closures, so tests can look at the
    // selection directly to see what a switch did.
    ToolSelectionViewModel model{{[this] { return selection; }, [this](const QSet<QUuid> &ids) { selection = ids; }},
                                 service};

    Form() { service.setProviders({time, calendar, server}); }
};

TEST(ToolSelectionViewTest, SwitchesFollowTheToggleRule)
{
    Form f;
    QSignalSpy errors(&f.model, &ToolSelectionViewModel::errorOccurred);
    const auto id = [](const auto &provider) { return uuidText(provider->id()); };
    f.model.setSelected(id(f.time), true);
    // Turning on goes through the asynchronous prepare, so the id may reach the selection only
    // after the event loop has run.
    ASSERT_TRUE(spinUntil([&] { return f.selection.contains(f.time->id()); }));
    f.model.setSelected(id(f.calendar), true);
    // The calendar's prepare throws: the message comes out through the signal and the id never
    // enters the selection.
    ASSERT_TRUE(spinUntil([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors.at(0).at(0).toString(), QStringLiteral("Calendar access was refused"));
    EXPECT_FALSE(f.selection.contains(f.calendar->id()));
    f.model.setSelected(id(f.time), false);
    // Turning off has nothing to wait for, so the result is checked without spinning.
    EXPECT_TRUE(f.selection.isEmpty());
    EXPECT_EQ(f.time->prepared, 1) << "turning off prepares nothing";

    const QVariantList sections = f.model.sections();
    // Time and Calendar share the group System Tools; the server has no group and falls under MCP,
    // which comes second.
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].toMap()[QStringLiteral("title")], QStringLiteral("System Tools"));
    EXPECT_EQ(sections[1].toMap()[QStringLiteral("title")], QStringLiteral("MCP"));
}

TEST(ToolSelectionViewTest, SectionsCollapseAndUnusableServersAreListedApart)
{
    Form f;
    // Set apart from the usable providers; this one is what gives the form its unavailable part.
    f.service.setInvalidProviders({std::make_shared<PreparingProvider>("broken", std::nullopt, false)});
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ChatInputBar/ToolSelectionView.qml")),
                       {{QStringLiteral("model"), QVariant::fromValue<QObject *>(&f.model)}}, QSize(420, 600)))
        << h.errors().toStdString();
    EXPECT_TRUE(h.find<QQuickItem>(QStringLiteral("toolSwitch:filesystem"))->isVisible());
    h.click(h.find<QQuickItem>(QStringLiteral("sectionHeader:MCP")));
    EXPECT_EQ(f.model.collapsedGroups(), QStringList{QStringLiteral("MCP")});
    // The model changes with the click, but the items need a settled window before their
    // visibility can be checked.
    h.settle();
    EXPECT_FALSE(h.find<QQuickItem>(QStringLiteral("toolSwitch:filesystem"))->isVisible());
    // Opening the section again also matters for the later click, which needs the filesystem
    // switch to be visible.
    h.click(h.find<QQuickItem>(QStringLiteral("sectionHeader:MCP")));
    EXPECT_TRUE(f.model.collapsedGroups().isEmpty());
    EXPECT_TRUE(h.find<QQuickItem>(QStringLiteral("unavailableDisclosure"))->isVisible());

    h.click(h.find<QQuickItem>(QStringLiteral("toolSwitch:filesystem")));
    // A click takes the same path through prepare as setSelected, hence the wait before the switch
    // is read.
    ASSERT_TRUE(spinUntil([&] { return f.selection.contains(f.server->id()); }));
    h.settle();
    EXPECT_TRUE(h.find<QQuickItem>(QStringLiteral("toolSwitch:filesystem"))->property("checked").toBool());
}

} // namespace

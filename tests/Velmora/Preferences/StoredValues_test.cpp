#include "PreferencesTestSupport.h"
#include "Velmora/Preferences/AutoCompleteEnterKey.h"
#include "Velmora/Preferences/DefaultNewChat.h"
#include "Velmora/Preferences/SettingsBacked.h"
#include "Velmora/Preferences/UserPreferencesKey.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace velmora;

namespace {

enum class Tab { ask, translate, polish };

} // namespace

template<>
struct velmora::StorableRawValue<Tab> {
    using Raw = QString;
    static QString rawValue(Tab tab)
    {
        switch (tab) {
        case Tab::ask: return QStringLiteral("ask");
        case Tab::translate: return QStringLiteral("translate");
        case Tab::polish: return QStringLiteral("polish");
        }
        return {};
    }
    static std::optional<Tab> fromRawValue(const QString &raw)
    {
        for (Tab tab : {Tab::ask, Tab::translate, Tab::polish})
            if (rawValue(tab) == raw)
                return tab;
        return std::nullopt;
    }
};

namespace {

// An observable object with one property bound to a key.
class QuickAccessState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedTab READ selectedTabIndex NOTIFY selectedTabChanged)
public:
    explicit QuickAccessState(SettingsStore &store)
        : m_selectedTab(Tab::ask, QStringLiteral("quickAccessSelectedTab"), &store)
    {
    }
    Tab selectedTab() const { return m_selectedTab.value(); }
    int selectedTabIndex() const { return int(selectedTab()); }
    void setSelectedTab(Tab tab)
    {
        if (m_selectedTab.setValue(tab))
            Q_EMIT selectedTabChanged();
    }
Q_SIGNALS:
    void selectedTabChanged();

private:
    SettingsBacked<Tab> m_selectedTab;
};

class StoredValuesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("standard.sqlite"))};
    const QString key = QStringLiteral("k");

    template<typename T>
    auto read() const
    {
        return SettingsStorable<T>::read(store, key);
    }
    template<typename T>
    void write(const T &value)
    {
        SettingsStorable<T>::write(value, store, key);
    }
};

} // namespace

TEST_F(StoredValuesTest, IntegersAreAbsentUntilStoredAndConvertText)
{
    EXPECT_FALSE(read<qint64>());
    EXPECT_FALSE(read<int>());
    store.setValue(key, QStringLiteral("12"));
    EXPECT_EQ(read<qint64>(), 12);
    EXPECT_EQ(read<int>(), 12);
    EXPECT_EQ(read<double>(), 12.0);
    EXPECT_EQ(read<bool>(), true);
    EXPECT_EQ(read<QString>(), QStringLiteral("12"));
    EXPECT_FALSE(read<QByteArray>());
}

TEST_F(StoredValuesTest, EachTypeRoundTrips)
{
    write(QStringLiteral("text"));
    EXPECT_EQ(read<QString>(), QStringLiteral("text"));
    write(QByteArray("bytes"));
    EXPECT_EQ(read<QByteArray>(), QByteArray("bytes"));
    write(QUrl(QStringLiteral("file:///tmp/x")));
    EXPECT_EQ(read<QUrl>(), QUrl(QStringLiteral("file:///tmp/x")));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'234'567'890'123, Qt::UTC);
    write(when);
    EXPECT_EQ(read<QDateTime>(), when);
    EXPECT_FALSE(read<QUrl>());
    write(2.5);
    EXPECT_EQ(read<double>(), 2.5);
    write(false);
    EXPECT_EQ(read<bool>(), false);
    write(std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(read<std::vector<QString>>(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(store.dataValue(key), QByteArray(R"(["a","b"])")) << "arrays are kept as JSON data";
}

TEST_F(StoredValuesTest, ArraysReadAsAbsentUnlessDecodableData)
{
    for (const QVariant &stored : {QVariant(QStringLiteral(R"(["a"])")), QVariant(QByteArray("not json")),
                                   QVariant(QByteArray(R"([1,2])")), QVariant(QByteArray(R"({"a":1})"))}) {
        store.setValue(key, stored);
        EXPECT_FALSE(read<std::vector<QString>>()) << stored.toString().toStdString();
    }
}

TEST_F(StoredValuesTest, AbsentOptionalRemovesTheKey)
{
    write(std::optional<QString>(QStringLiteral("x")));
    EXPECT_EQ(read<std::optional<QString>>(), QStringLiteral("x"));
    write(std::optional<QString>());
    EXPECT_FALSE(store.contains(key));
    EXPECT_FALSE(read<std::optional<QString>>());
}

TEST_F(StoredValuesTest, BackedEnumerationReadsItsDefaultForUnknownText)
{
    QuickAccessState state(store);
    EXPECT_EQ(state.selectedTab(), Tab::ask);
    store.setValue(QStringLiteral("quickAccessSelectedTab"), QStringLiteral("polish"));
    EXPECT_EQ(state.selectedTab(), Tab::polish);
    store.setValue(QStringLiteral("quickAccessSelectedTab"), QStringLiteral("Polish"));
    EXPECT_EQ(state.selectedTab(), Tab::ask);
}

TEST_F(StoredValuesTest, BackedAssignmentNotifiesOncePerChange)
{
    QuickAccessState state(store);
    QSignalSpy spy(&state, &QuickAccessState::selectedTabChanged);
    state.setSelectedTab(Tab::translate);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(store.stringValue(QStringLiteral("quickAccessSelectedTab")), QStringLiteral("translate"));
    state.setSelectedTab(Tab::translate);
    EXPECT_EQ(spy.count(), 1);
}

TEST(SettingsEnumerations, RawValuesAreExact)
{
    EXPECT_EQ(userPreferencesKeyFromRawValue(QStringLiteral("lastSelectedToolIDs")),
              UserPreferencesKey::lastSelectedToolIDs);
    EXPECT_FALSE(userPreferencesKeyFromRawValue(QStringLiteral("LastSelectedToolIDs")));
    EXPECT_EQ(autoCompleteEnterKeyFromRawValue(QStringLiteral("enter")), AutoCompleteEnterKey::enter);
    EXPECT_FALSE(autoCompleteEnterKeyFromRawValue(QStringLiteral("Enter")));
    EXPECT_EQ(defaultNewChatFromRawValue(QStringLiteral("casualChat")), DefaultNewChat::casualChat);
    EXPECT_FALSE(defaultNewChatFromRawValue(QStringLiteral("CasualChat")));
    EXPECT_EQ(label(AutoCompleteEnterKey::shiftEnter), QStringLiteral("Shift + Enter"));
    EXPECT_EQ(label(DefaultNewChat::casualChat), QStringLiteral("Casual Chat"));
    for (UserPreferencesKey key : allUserPreferencesKeys)
        EXPECT_EQ(userPreferencesKeyFromRawValue(rawValue(key)), key);
}

#include "StoredValues_test.moc"

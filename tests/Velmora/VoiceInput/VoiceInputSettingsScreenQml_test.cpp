// The settings window's "Voice Input" page in its real QML over the
// application's own settings and model lists (in the test program's home):
// the provider menu and its model rows, what a click stores, the shortcut
// picker and its recorder, the clipboard switch, and the permission rows.
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/qml/QmlHarness.h"

#include "Velmora/Providers/ModelService.h"
#include "Velmora/VoiceInput/DictationEnvironment.h"
#include "Velmora/VoiceInput/MicrophoneStatus.h"
#include "Velmora/VoiceInput/VoiceInputSettings.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Loads the page into a QML harness, works it with clicks and keys, and checks both what it shows
// and what reaches the stored settings. Items are found by object name, while the page's model
// object supplies the rows and providers that the helpers turn into short strings. The model lists
// are filled before the page loads and emptied after each test. Settings, microphone probe and
// help opener are shared by the whole process, so what one test leaves there can reach the next.
const QUuid kOpenAI = QUuid::fromString(QStringLiteral("{6f1d0c0e-8f2a-4d47-9d3c-2b1f4f6a7e01}"));
const QUuid kElevenLabs = QUuid::fromString(QStringLiteral("{6f1d0c0e-8f2a-4d47-9d3c-2b1f4f6a7e02}"));

class VoiceInputSettingsPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The second provider has no model that transcribes, so the menu must leave it out, just
        // as gpt-4o must be missing from OpenAI's rows. The two providers whose saved id is
        // compared have fixed ids; this one can do with a random id.
        ModelService::shared().setProvidersModels(
            {ProviderModels::create(kOpenAI, "OpenAI", {"gpt-4o", "whisper-1", "gpt-4o-transcribe", "gpt-4o-mini-transcribe"}),
             ProviderModels::create(QUuid::createUuid(), "Chat only", {"gpt-4o"}),
             ProviderModels::create(kElevenLabs, "ElevenLabs", {"scribe_v2_realtime"})});
        ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/VoiceInput/VoiceInputSettingsScreen.qml")), {},
                           QSize(600, 900)))
            << h.errors().toStdString();
        // A frame has to pass so that the items have their places before a test clicks them.
        ASSERT_TRUE(h.waitForFrame());
    }
    void TearDown() override { ModelService::shared().setProvidersModels({}); }

    QQuickItem *item(const QString &name) const { return h.find<QQuickItem>(name); }
    // False for an item that does not exist as well as for a hidden one, so a negative check holds
    // whether the page hides the item or never creates it.
    bool shows(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // The model rows as "title|subtitle", a chosen one ending in "*".
    QStringList rows() const
    {
        QStringList out;
        // Read from the page's model and not from the items, so the order and the chosen mark are
        // the model's own.
        const QVariantList listed = h.root()->property("model").value<QObject *>()->property("modelRows").toList();
        for (const QVariant &row : listed) {
            const QVariantMap map = row.toMap();
            out << map.value(QStringLiteral("title")).toString() + u'|' + map.value(QStringLiteral("subtitle")).toString() +
                       (map.value(QStringLiteral("selected")).toBool() ? QStringLiteral("*") : QString());
            // Also requires each listed row to be visible as an item, so comparing the strings
            // covers the drawn list too.
            EXPECT_TRUE(shows(QStringLiteral("modelRow:") + map.value(QStringLiteral("model")).toString()));
        }
        return out;
    }
    // Opens the menu by its button, clicks the row and waits for the menu to close. Rows count
    // from 0 and include the heading entry, so row 2 of the provider menu is ElevenLabs. A failed
    // ASSERT here leaves only this helper; the calling test goes on.
    void choose(const char *menuName, const char *button, int row)
    {
        h.click(item(QString::fromUtf8(button)));
        auto *menu = h.find<QObject>(QString::fromUtf8(menuName));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->property("opened").toBool());
        // Lets the opened menu lay out its rows before one is clicked.
        h.waitForFrame();
        h.click(QmlHarness::menuItemAt(menu, row));
        // Otherwise the next click could meet a menu that is still closing.
        ASSERT_TRUE(test::spinUntil([&] { return !menu->property("visible").toBool(); }));
    }

    QmlHarness h;
    // The same instance the page writes to, so a click's effect can be read here directly.
    VoiceInputSettings &settings = VoiceInputSettings::shared();
};

TEST_F(VoiceInputSettingsPage, TheProviderMenuListsWhoTranscribesAndARowStoresItsModel)
{
    // Nothing saved: the first provider that transcribes, each model with its quality.
    auto *menu = h.find<QObject>(QStringLiteral("providerMenu"));
    // The star marks the provider being browsed, which need not be the one whose model is saved.
    EXPECT_EQ(QmlHarness::menuShape(menu), (QStringList{"Select Provider", "OpenAI*", "ElevenLabs"}));
    // No row ends in a star: the default model is gpt-4o-transcribe without a provider, so
    // OpenAI's row of that name does not count as chosen. The on-device row closes the list of
    // each provider.
    EXPECT_EQ(rows(), (QStringList{"Whisper 1|Medium quality, non-realtime", "GPT 4O Transcribe|High quality, non-realtime",
                                   "GPT 4O Mini Transcribe|Medium quality, non-realtime", "On-device|General quality, realtime"}));

    h.click(item(QStringLiteral("modelRow:gpt-4o-mini-transcribe")));
    EXPECT_EQ(settings.model(), (SelectedProviderModel{kOpenAI, QStringLiteral("gpt-4o-mini-transcribe")}));
    EXPECT_TRUE(rows().at(2).endsWith(u'*'));

    // Browsing another provider marks the one whose model is saved.
    choose("providerMenu", "providerPicker", 2);
    EXPECT_EQ(item(QStringLiteral("providerPicker"))->property("contentItem").value<QQuickItem *>()->property("text").toString(),
              QStringLiteral("ElevenLabs"));
    EXPECT_EQ(rows(), (QStringList{"Scribe V2 Realtime|High quality, realtime", "On-device|General quality, realtime"}));
    const QVariantList providers = h.root()->property("model").value<QObject *>()->property("providers").toList();
    // The menu's "Select Provider" entry is not part of this list, so provider 0 here is menu row
    // 1 below.
    ASSERT_EQ(providers.size(), 2);
    EXPECT_TRUE(providers.at(0).toMap().value(QStringLiteral("ownsSavedModel")).toBool());
    EXPECT_EQ(QmlHarness::menuItemAt(menu, 1)->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(settings.model().providerId, kOpenAI) << "browsing stores nothing";

    h.click(item(QStringLiteral("modelRow:siri")));
    // Stored without a provider even though ElevenLabs is being browsed, since the on-device
    // recognizer belongs to none.
    EXPECT_EQ(settings.model(), SelectedProviderModel::withoutProvider(QStringLiteral("siri")));

    // No provider: the machine's recognizer alone.
    choose("providerMenu", "providerPicker", 0);
    // The star is there because the click above saved siri.
    EXPECT_EQ(rows(), QStringList{"On-device|General quality, realtime*"});
    EXPECT_EQ(QmlHarness::menuShape(menu), (QStringList{"Select Provider*", "OpenAI", "ElevenLabs"}));

    // A page opened later starts on the saved model's provider.
    settings.setModel({kElevenLabs, QStringLiteral("scribe_v2_realtime")});
    // Loaded afresh, because the starting provider is picked when a page opens.
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/VoiceInput/VoiceInputSettingsScreen.qml")), {}, QSize(600, 900)));
    EXPECT_EQ(rows(), (QStringList{"Scribe V2 Realtime|High quality, realtime*", "On-device|General quality, realtime"}));
}

TEST_F(VoiceInputSettingsPage, TheShortcutAndTheClipboardAreStoredAsTheyAreChosen)
{
    auto *status = h.root()->property("desktopShortcutStatus").value<QObject *>();
    ASSERT_TRUE(status);
    // The preview stands in for the session the test really runs in, so the result does not depend
    // on the desktop.
    status->setProperty("preview", QVariantMap{{QStringLiteral("session"), QStringLiteral("x11")}});
    EXPECT_FALSE(shows(QStringLiteral("desktopShortcutNote"))) << "on X11 Velmora hears the key itself";
    choose("shortcutMenu", "shortcutMenuButton", 2); // Right Shift
    EXPECT_EQ(settings.shortcutKeyRawValue(), QStringLiteral("rightShift"));
    EXPECT_FALSE(shows(QStringLiteral("comboRecorder")));
    status->setProperty("preview", QVariantMap{{QStringLiteral("session"), QStringLiteral("none")}});
    EXPECT_TRUE(shows(QStringLiteral("desktopShortcutCommand"))) << "a desktop that binds nothing gets the command";

    choose("shortcutMenu", "shortcutMenuButton", 6); // Custom
    ASSERT_TRUE(shows(QStringLiteral("comboRecorder")));
    EXPECT_EQ(settings.shortcutKeyRawValue(), QStringLiteral("rightShift")) << "Custom alone stores nothing";
    // The recorder takes a key combination only after it has been clicked.
    h.click(item(QStringLiteral("comboRecorder")));
    h.keyClick(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    // Read back through the parser, which gives nothing for text that is no shortcut; chord() can
    // be empty too, hence the two asserts before it is used.
    const std::optional<ShortcutKey> stored = ShortcutKey::fromRawValue(settings.shortcutKeyRawValue());
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->chord());
    // The lower-case letter is stored, though Qt names the key by its capital.
    EXPECT_EQ(stored->chord()->keysym, std::uint32_t('k'));
    EXPECT_EQ(stored->chord()->modifiers, KeyModifier::Control | KeyModifier::Alt);

    choose("shortcutMenu", "shortcutMenuButton", 0); // Disable
    EXPECT_EQ(settings.shortcutKey(), ShortcutKey::none);
    EXPECT_FALSE(shows(QStringLiteral("comboRecorder")));

    auto *clipboard = item(QStringLiteral("clipboardSwitch"));
    // The starting value is read and not assumed, because the store is shared.
    const bool before = settings.copyToClipboard();
    EXPECT_EQ(clipboard->property("checked").toBool(), before);
    h.click(clipboard);
    EXPECT_EQ(settings.copyToClipboard(), !before);
    // Puts the user's value back and at the same time tests the other direction: after a click has
    // changed the switch, it must still follow a change made in the store.
    settings.setCopyToClipboard(before);
    EXPECT_EQ(clipboard->property("checked").toBool(), before) << "the switch follows the store";
}

TEST_F(VoiceInputSettingsPage, ThePermissionRowsFollowWhatTheMachineHas)
{
    std::vector<VoiceInputError::Kind> helped;
    // Records which help was asked for instead of opening it.
    DictationEnvironment::permissionHelpOpener() = [&](VoiceInputError::Kind kind) { helped.push_back(kind); };
    bool microphone = false;
    MicrophoneStatus::setProbe([&] { return microphone; });
    auto *status = h.root()->property("microphoneStatus").value<QObject *>();
    // Makes the status ask the probe again; the page was loaded before the probe was replaced.
    QMetaObject::invokeMethod(status, "refresh");
    EXPECT_TRUE(shows(QStringLiteral("microphoneDenied")));
    EXPECT_FALSE(shows(QStringLiteral("microphoneGranted")));
    EXPECT_FALSE(h.root()->property("isMicrophonePermissionGranted").toBool());
    h.click(item(QStringLiteral("microphoneOpenSettings")));
    EXPECT_EQ(helped, std::vector<VoiceInputError::Kind>{VoiceInputError::Kind::noMicrophonePermission});
    microphone = true;
    QMetaObject::invokeMethod(status, "refresh");
    EXPECT_TRUE(shows(QStringLiteral("microphoneGranted")));
    EXPECT_FALSE(shows(QStringLiteral("microphoneDenied")));
    EXPECT_TRUE(h.root()->property("isMicrophonePermissionGranted").toBool());

    // The accessibility row as a preview sets it (the bus itself is the desktop tests' own).
    auto *accessibility = h.root()->property("accessibilityStatus").value<QObject *>();
    accessibility->setProperty("live", false);
    // Both values in turn, so each of the two rows is seen once shown and once hidden.
    for (const bool granted : {false, true}) {
        accessibility->setProperty("granted", granted);
        EXPECT_EQ(shows(QStringLiteral("accessibilityGranted")), granted);
        EXPECT_EQ(shows(QStringLiteral("accessibilityRequest")), !granted);
        EXPECT_EQ(h.root()->property("isAccessibilityPermissionGranted").toBool(), granted);
    }
    // Both hooks refer to locals of this test and must be gone before those are. The checks above
    // are EXPECTs, which do not return early, so a failed one does not skip this; an ASSERT would.
    MicrophoneStatus::setProbe({});
    DictationEnvironment::permissionHelpOpener() = {};
}

} // namespace
} // namespace velmora

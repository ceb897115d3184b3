// The read-aloud control's choices and marks, and the tooltip's outline and
// placement.

#include "Velmora/Preferences/PreferencesTestSupport.h"

#include "Velmora/ChatInputBar/SpeakerButtonModel.h"
#include "Velmora/ChatInputBar/TooltipShape.h"
#include "Velmora/Models/ModelCapabilityProvider.h"
#include "Velmora/Models/ModelCapabilityService.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/ModelService.h"
#include "Velmora/Providers/ProviderModels.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace velmora;

namespace {

// tts-1 speaks; nothing else is known.
class SpeechModels : public ModelCapabilityProvider {
public:
    // The provider id is ignored, so a model gets the same answer whichever provider lists it.
    CapabilityAnswer capability(const QString &, const QString &model, ModelCapabilityName capability) const override
    {
        // Only tts-1 gets a definite answer: true for speech and false for any other capability.
        // Every other model gives nullopt, which means unknown rather than no, and modelVoices
        // must leave such models out too.
        if (model == QStringLiteral("tts-1"))
            return capability == ModelCapabilityName::speech;
        return std::nullopt;
    }
};

// Member order matters: settings refers into suites, models refers to capabilities, and control
// holds raw pointers to all of these. Being declared last, control is destroyed first. The
// closures capture this, so a rig must stay where it was built.
struct SpeakerRig {
    test::TestSuites suites;
    UserSettings settings{*suites.standard, *suites.shared, *suites.credentials, [] { return QString(); }};
    ModelCapabilityService capabilities{ModelCapabilityService::Sources{std::make_shared<SpeechModels>()}};
    ModelService models{capabilities};
    QUuid provider = QUuid::createUuid();
    QString synthesizer = QStringLiteral("Flite");
    std::unique_ptr<SpeakerButtonModel> control;

    SpeakerRig()
    {
        SpeakerButtonModel::Services services;
        services.settings = &settings;
        services.sharedSuite = suites.shared.get();
        services.models = &models;
        // Only the rig's own provider has voices; any other id gets an empty list.
        services.voices = [this](const QUuid &id) {
            return id == provider ? QStringList{QStringLiteral("alloy"), QStringLiteral("nova")} : QStringList();
        };
        services.systemVoice = [] { return QStringLiteral("en-us"); };
        // Read at each call, so a test may change synthesizer after the rig is built.
        services.systemSynthesizer = [this] { return synthesizer; };
        control = std::make_unique<SpeakerButtonModel>(services);
    }
};

QVariantMap at(const QVariantList &list, int i)
{
    return list.at(i).toMap();
}

} // namespace

TEST(SpeakerButton, SystemVoiceByDefaultThenMarksFollowTheSettings)
{
    SpeakerRig rig;
    EXPECT_TRUE(rig.control->siriSelected());
    EXPECT_TRUE(rig.control->azureVoices().isEmpty());
    EXPECT_EQ(rig.control->systemVoiceTitle(), QStringLiteral("System voice"));

    // The voice list is written straight into the shared suite as JSON, past the control, so the
    // rows checked below show that the control reads what is stored there.
    rig.suites.shared->setValue(QStringLiteral("azureSpeechVoices"),
                                QStringLiteral(R"([{"localName":"Jenny","shortName":"en-US-JennyNeural","gender":"F","locale":"en-US"}])"));
    QSignalSpy toggled(rig.control.get(), &SpeakerButtonModel::toggled);
    rig.control->setSpeaking(true);
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_TRUE(toggled[0][0].toBool());
    EXPECT_EQ(rig.control->systemVoiceTitle(), QStringLiteral("Flite")) << "the synthesizer that speaks";
    ASSERT_EQ(rig.control->azureVoices().size(), 1);
    // The title is the local name, then space, tab, space, then the locale in parentheses.
    EXPECT_EQ(at(rig.control->azureVoices(), 0)[QStringLiteral("title")], QStringLiteral("Jenny \t (en-US)"));

    // A voice is chosen by its shortName, not by the localName shown in the title.
    rig.control->chooseAzureVoice(QStringLiteral("en-US-JennyNeural"));
    EXPECT_FALSE(rig.control->siriSelected());
    EXPECT_TRUE(at(rig.control->azureVoices(), 0)[QStringLiteral("selected")].toBool());
    // An Azure choice is recorded in the default speech model under the fixed name azure, which is
    // how siriSelected can turn false.
    EXPECT_EQ(rig.settings.defaultTTSModel().model, QStringLiteral("azure"));

    rig.control->chooseSiri();
    EXPECT_TRUE(rig.control->siriSelected());
    // Going back to the system voice stores what the systemVoice service answers, replacing the
    // Azure voice.
    EXPECT_EQ(rig.settings.defaultSpeechVoice(), QStringLiteral("en-us"));
    EXPECT_FALSE(at(rig.control->azureVoices(), 0)[QStringLiteral("selected")].toBool());

    rig.control->setSpeaking(false);
    EXPECT_FALSE(toggled.last()[0].toBool());
}

TEST(SpeakerButton, ModelVoicesComeFromSpeechModelsOfTheProviders)
{
    SpeakerRig rig;
    // Both providers list gpt-4o, but only the first has tts-1, so exactly one row is expected.
    rig.models.setProvidersModels({ProviderModels::create(rig.provider, QStringLiteral("Voices Inc"),
                                                          {QStringLiteral("gpt-4o"), QStringLiteral("tts-1")}),
                                   ProviderModels::create(QUuid::createUuid(), QStringLiteral("Chat only"),
                                                          {QStringLiteral("gpt-4o")})});
    QVariantList rows = rig.control->modelVoices();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(at(rows, 0)[QStringLiteral("title")].toString().startsWith(QStringLiteral("Voices Inc · ")));
    EXPECT_EQ(at(rows, 0)[QStringLiteral("voices")].toList().size(), 2);
    EXPECT_FALSE(at(rows, 0)[QStringLiteral("selected")].toBool());

    // The provider id travels as text without braces, and the voice by its plain name.
    rig.control->chooseModelVoice(rig.provider.toString(QUuid::WithoutBraces), QStringLiteral("tts-1"),
                                  QStringLiteral("nova"));
    // The earlier list is a copy by value and would still show the old marks, so the rows are
    // fetched again.
    rows = rig.control->modelVoices();
    EXPECT_TRUE(at(rows, 0)[QStringLiteral("selected")].toBool());
    const QVariantList voices = at(rows, 0)[QStringLiteral("voices")].toList();
    // The voices keep the service's order: alloy at 0 stays unmarked, nova at 1 is the chosen one.
    EXPECT_FALSE(voices.at(0).toMap()[QStringLiteral("selected")].toBool());
    EXPECT_TRUE(voices.at(1).toMap()[QStringLiteral("selected")].toBool());
    EXPECT_FALSE(rig.control->siriSelected());
}

TEST(TooltipShape, ArrowOnOneEdgeOrNone)
{
    const QRectF rect(0, 0, 100, 40);
    // With an 8 high arrow the body covers y from 0 to 32. At y = 38 only the arrow is left, so
    // the middle at x = 50 is inside and x = 10 is outside.
    const QPainterPath bottom = TooltipShape::outline(rect, TooltipShape::Bottom, 12, 8, 8);
    EXPECT_TRUE(bottom.contains(QPointF(50, 38))) << "the arrow's tip";
    EXPECT_FALSE(bottom.contains(QPointF(10, 38))) << "beside the arrow the body ends 8 higher";
    // The mirror case: the body starts at y = 8, so at y = 2 only the arrow in the middle is
    // inside.
    const QPainterPath top = TooltipShape::outline(rect, TooltipShape::Top, 12, 8, 8);
    EXPECT_TRUE(top.contains(QPointF(50, 2)));
    EXPECT_FALSE(top.contains(QPointF(10, 2)));
    const QPainterPath none = TooltipShape::outline(rect, TooltipShape::Top | TooltipShape::Bottom, 12, 8, 8);
    EXPECT_TRUE(none.contains(QPointF(10, 38))) << "two edges: a plain body over the whole rectangle";

    // The limit is exclusive: just under 400 the tooltip goes below, at exactly 400 it does not.
    EXPECT_TRUE(TooltipShape::placeBelow(399.9));
    EXPECT_FALSE(TooltipShape::placeBelow(400));
}

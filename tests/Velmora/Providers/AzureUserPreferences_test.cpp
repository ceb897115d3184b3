/*
 * Checks that the Azure model map lives in the shared settings suite and that the deployment list
 * is derived from it by swapping each pair.
 */
#include "Velmora/Preferences/PreferencesTestSupport.h"
#include "Velmora/Providers/AzureUserPreferences.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AzureUserPreferences, DeploymentsFollowTheStoredModels)
{
    test::TestSuites suites;
    AzureUserPreferences preferences(*suites.shared);
    EXPECT_TRUE(preferences.models().isEmpty());
    EXPECT_TRUE(preferences.deployments().isEmpty());

    preferences.setModels({{QStringLiteral("gpt-4o"), QStringLiteral("chat")}, {QStringLiteral("o1"), QStringLiteral("reason")}});
    // The stored map goes from model id to deployment name, but AzureDeployment puts the
    // deployment first, so gpt-4o mapped to chat comes back as {chat, gpt-4o}.
    EXPECT_EQ(preferences.deployments(), (QList<AzureDeployment>{{QStringLiteral("chat"), QStringLiteral("gpt-4o")},
                                                                 {QStringLiteral("reason"), QStringLiteral("o1")}}));
    preferences.modifyModels([](AzureUserPreferences::Models &models) { models[QStringLiteral("o1")] = QStringLiteral("o1-eu"); });
    // A second object over the same suite sees o1-eu, so modifyModels must write the changed map
    // back and not just alter a copy held by the first object.
    EXPECT_EQ(AzureUserPreferences(*suites.shared).models().value(QStringLiteral("o1")), QStringLiteral("o1-eu"))
        << "every read goes to the suite";

    // One value that is not text: nothing is usable.
    suites.shared->setValue(QStringLiteral("azureModels"),
                            QVariantMap{{QStringLiteral("gpt-4o"), QStringLiteral("chat")}, {QStringLiteral("o1"), 7}});
    EXPECT_TRUE(preferences.models().isEmpty());
    EXPECT_TRUE(preferences.deployments().isEmpty());
}

} // namespace
} // namespace velmora

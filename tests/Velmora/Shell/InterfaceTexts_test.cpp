// Texts looked up through a file's own helper are found in the catalogue
// under the context the lookup asks for: a helper whose texts lupdate files
// elsewhere, or never sees, shows them untranslated in every language.

#include "LocalLLMClient/ModelHubDownloader.h"
#include "ToolProviders/BuiltInTools.h"
#include "ToolProviders/TimeToolProvider.h"
#include "Velmora/ChatInputBar/MicButtonModel.h"
#include "Velmora/ChatScreen/ConversationTexts.h"
#include "Velmora/MCPSettings/MCPServerCreation.h"
#include "Velmora/Persistence/StoreFixture.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Speech/VoiceModule.h"
#include "Velmora/Speech/WhisperModels.h"
#include "Velmora/Tools/MCPConfigParser.h"
#include "Velmora/Tools/MCPServerConfiguration.h"
#include "Velmora/VoiceInput/KeyboardVoiceInputTypes.h"

#include "support/Await.h"
#include "support/CatalogueLookups.h"
#include "support/FakeModelHub.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace velmora;

namespace {

// Each table entry runs one piece of code that looks texts up, and the loop then asks which of
// those lookups the catalogue could not answer. A new helper is covered by adding a row with a
// lambda that reaches its texts.
TEST(InterfaceTexts, EveryHelpersTextsAreInTheCatalogue)
{
    test::StoreFixture store;
    test::FakeModelHub hub;
    test::TempDir folder;
    // Some texts are looked up only while an error is made, so the exception itself is of no
    // interest and is dropped. A call that throws nothing passes here too; the check on seen()
    // below notices if no text was asked for.
    const auto failing = [](auto &&run) {
        try {
            run();
        } catch (const std::exception &) {
        }
    };
    // The lambdas that capture do so by reference, so store, hub and folder are declared before
    // the table and outlive it.
    const std::pair<const char *, std::function<void()>> helpers[] = {
        {"built-in tools", [] { builtin::systemToolsGroup(), TimeToolProvider().name(); }},
        {"whisper models", [] { whisperModelRegistry(); }},
        {"microphone menu", [] { MicButtonModel({}).methods(); }},
        {"conversation titles", [] { ConversationTexts::windowTitle(nullptr, true); }},
        {"MCP configuration", [&] { failing([] { MCPConfigParser().parse(QStringLiteral("{")); }); }},
        {"MCP paste", [&] { failing([] { mcpsettings::parsePasteboardServers({}); }); }},
        {"MCP row",
         [&] {
             auto row = store.context().insertNew<StoredMCPServer>();
             row->setId(QUuid::createUuid());
             row->setName(QStringLiteral("row"));
             // A transport that no configuration knows leads fromServer to its error text.
             row->setTransport(QStringLiteral("carrier pigeon"));
             failing([&] { MCPServerConfiguration::fromServer(*row); });
         }},
        {"dictation bridge", [] { KeyboardVoiceInputError(KeyboardVoiceInputError::Kind::timeout).message(); }},
        {"model hub",
         [&] {
             failing([&] { test::await(ModelHubDownloader(hub.url()).download(QStringLiteral("no/Model"), folder.path())); });
         }},
    };
    for (const auto &[name, lookUp] : helpers) {
        // A new recorder for each helper, made before the helper runs, keeps a missing text under
        // the name of the helper that asked for it.
        test::CatalogueLookups lookups;
        lookUp();
        // Without this check a helper that stopped looking texts up would pass, since an empty
        // list of lookups has nothing missing.
        EXPECT_FALSE(lookups.seen().isEmpty()) << name << " looked nothing up";
        EXPECT_EQ(lookups.missing(), QStringList()) << name;
    }

    // Without a sound server (as in CI) the microphone says why it cannot open.
    test::CatalogueLookups lookups;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QString error;
    // Either outcome will do: an opened microphone is stopped at once, while sink still exists,
    // and a refused one has put its reason into words. That is why seen() is not checked here.
    if (const auto microphone = voice::defaultMicrophone(); microphone->start(&sink, &error))
        microphone->stop();
    EXPECT_EQ(lookups.missing(), QStringList()) << "microphone";
}

} // namespace

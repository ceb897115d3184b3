#pragma once

// A chat-completions client whose model list is the provider's OpenAI-style
// list: one GET on the client's URL for fetchModels with its headers.

#include "LLMClients/ChatCompletions/OpenAICompatibleCompletion.h"

namespace velmora {

class OpenAICompatibleFetch : public OpenAICompatibleCompletion {
public:
    // The ids in the order received, repeats and empty ids kept. Throws
    // OpenAIError: urlError before anything is sent; httpError with the status
    // and no message for any status but 200 (the body is not read); httpError
    // 500 with "Decode error: ..." for a body that is no model list. Transport
    // errors pass through.
    QCoro::Task<QStringList> fetchModels() override;
    bool listsModels() const override { return true; }
};

} // namespace velmora

/*
 * Keeps a fixed, built-in list of GGUF chat models and answers questions about it: which models of
 * a kind exist, what kind a name belongs to, and which quantisation goes with a repository id. The
 * rows are built once, copied into a single shared registry and not changed afterwards, so the
 * lookups are plain scans from the first row to the last. Listing and name checks go through two
 * private helpers that take the kind as a parameter; the public methods fix that kind.
 * ModelHubDownloader.cpp uses the id lookup to choose which files of a repository to fetch.
 */
#include "LocalLLMClient/LocalModelRegistry.h"

#include <algorithm>

namespace velmora {

namespace {

using T = LocalModelType;

// GGUF repositories of small and medium chat models that llama.cpp runs well
// on a CPU, with the quantisation downloaded of each: Q4_K_M where it is
// offered (the usual balance of size and quality), Q8_0 for the smallest.
const QList<LocalModelRegistryEntry> &table()
{
    // Built on the first call. Row order matters in two places: models with equal display names
    // are listed in it, and entry() returns the first row with a given id, so a repeated id would
    // be listed twice while its second quantisation went unused.
    static const QList<LocalModelRegistryEntry> entries = {
        {QStringLiteral("Qwen/Qwen3-0.6B-GGUF"), T::llm, QStringLiteral("Q8_0")},
        {QStringLiteral("Qwen/Qwen3-1.7B-GGUF"), T::llm, QStringLiteral("Q8_0")},
        {QStringLiteral("Qwen/Qwen3-4B-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("Qwen/Qwen3-8B-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("Qwen/Qwen3-14B-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("Qwen/Qwen3-30B-A3B-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("Qwen/Qwen2.5-0.5B-Instruct-GGUF"), T::llm, QStringLiteral("Q8_0")},
        {QStringLiteral("Qwen/Qwen2.5-1.5B-Instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("Qwen/Qwen2.5-3B-Instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("Qwen/Qwen2.5-7B-Instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("Qwen/Qwen2.5-Coder-7B-Instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("bartowski/Llama-3.2-1B-Instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("bartowski/Llama-3.2-3B-Instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("bartowski/Meta-Llama-3.1-8B-Instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("bartowski/Mistral-7B-Instruct-v0.3-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("bartowski/Mistral-Nemo-Instruct-2407-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("bartowski/Phi-3.5-mini-instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("bartowski/gemma-2-2b-it-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("bartowski/gemma-2-9b-it-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("unsloth/gemma-3-1b-it-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("HuggingFaceTB/SmolLM2-360M-Instruct-GGUF"), T::llm, QStringLiteral("Q8_0")},
        {QStringLiteral("HuggingFaceTB/SmolLM2-1.7B-Instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ggml-org/SmolLM3-3B-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("unsloth/DeepSeek-R1-Distill-Qwen-1.5B-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("unsloth/DeepSeek-R1-Distill-Qwen-7B-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ggml-org/gpt-oss-20b-GGUF"), T::llm, QStringLiteral("MXFP4")},
        {QStringLiteral("LiquidAI/LFM2-1.2B-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ibm-granite/granite-3.3-2b-instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("bartowski/OLMo-2-1124-7B-Instruct-GGUF"), T::llm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ggml-org/gemma-3-4b-it-GGUF"), T::vlm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ggml-org/gemma-3-12b-it-GGUF"), T::vlm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ggml-org/gemma-3-27b-it-GGUF"), T::vlm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ggml-org/SmolVLM-500M-Instruct-GGUF"), T::vlm, QStringLiteral("Q8_0")},
        {QStringLiteral("ggml-org/SmolVLM2-2.2B-Instruct-GGUF"), T::vlm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ggml-org/Qwen2.5-VL-3B-Instruct-GGUF"), T::vlm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ggml-org/Qwen2.5-VL-7B-Instruct-GGUF"), T::vlm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("Qwen/Qwen3-VL-4B-Instruct-GGUF"), T::vlm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("Qwen/Qwen3-VL-8B-Instruct-GGUF"), T::vlm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ggml-org/InternVL3-2B-Instruct-GGUF"), T::vlm, QStringLiteral("Q4_K_M")},
        {QStringLiteral("ggml-org/pixtral-12b-GGUF"), T::vlm, QStringLiteral("Q4_K_M")},
    };
    return entries;
}

} // namespace

// QList shares its data implicitly, so this takes a reference to the table's rows and does not
// duplicate the strings.
LocalModelRegistry::LocalModelRegistry() : m_entries(table()) {}

const LocalModelRegistry &LocalModelRegistry::shared()
{
    // C++ runs this initialisation once even when several threads arrive together, which matters
    // because download threads call shared() too. The object is const, so later lookups read it
    // without a lock.
    static const LocalModelRegistry registry;
    return registry;
}

QList<LocalModelInfo> LocalModelRegistry::models(LocalModelType type) const
{
    QList<LocalModelInfo> list;
    for (const LocalModelRegistryEntry &e : m_entries) {
        if (e.type == type)
            list.append(LocalModelInfo(e.repositoryId, type));
    }
    // Sorted on the finished display objects, because the order follows name() and not the
    // repository id. The stable sort leaves models with equal names in table order, so the list
    // comes out the same on each call.
    std::stable_sort(list.begin(), list.end(),
                     [](const LocalModelInfo &a, const LocalModelInfo &b) { return a.name() < b.name(); });
    return list;
}

QList<LocalModelInfo> LocalModelRegistry::llmModels() const
{
    return models(LocalModelType::llm);
}

QList<LocalModelInfo> LocalModelRegistry::vlmModels() const
{
    return models(LocalModelType::vlm);
}

QList<LocalModelInfo> LocalModelRegistry::allModels() const
{
    // Each half is sorted on its own, so the joined list is not in name order as a whole: the
    // names start over where the vision-language models begin.
    return llmModels() + vlmModels();
}

bool LocalModelRegistry::matches(const QString &name, LocalModelType type) const
{
    // Both sides are lowered, so "qwen3-4b-gguf" finds "Qwen/Qwen3-4B-GGUF" through its last part.
    // "Qwen3-4B" does not, since the whole part after the slash must agree. An empty name matches
    // no row, as no id in the table ends in a slash.
    const QString target = name.toLower();
    for (const LocalModelRegistryEntry &e : m_entries) {
        if (e.type != type)
            continue;
        const QString full = e.repositoryId.toLower();
        if (full.section(u'/', -1) == target || full.endsWith(u'/' + target))
            return true;
    }
    return false;
}

bool LocalModelRegistry::isVLM(const QString &name) const
{
    return matches(name, LocalModelType::vlm);
}

bool LocalModelRegistry::isLLM(const QString &name) const
{
    return matches(name, LocalModelType::llm);
}

LocalModelType LocalModelRegistry::modelType(const QString &name) const
{
    // An unknown name also comes out as llm, so this result alone does not show that a model is in
    // the table; isLLM() does.
    return isVLM(name) ? LocalModelType::vlm : LocalModelType::llm;
}

std::optional<LocalModelRegistryEntry> LocalModelRegistry::entry(const QString &repositoryId) const
{
    for (const LocalModelRegistryEntry &e : m_entries) {
        // Compared with its letter case, unlike matches(): "qwen/qwen3-4b-gguf" finds nothing
        // here, and the downloader then goes on without a preferred quantisation.
        if (e.repositoryId == repositoryId)
            return e;
    }
    return std::nullopt;
}

} // namespace velmora
